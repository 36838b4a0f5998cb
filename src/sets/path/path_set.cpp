/*
 * Builds the "path" service set, whose commands all run synchronously. Each command reads its
 * arguments, calls a winpath function or the BaseDirectories resolver found among the call's
 * services, and answers with JSON. A failing resolver result is turned into the call's failure
 * answer through value_or_fail, as text_answer does for the winpath results that can fail.
 */
#include "sets/path/path_set.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "embedded_text.h"
#include "sets/path/base_directory.h"
#include "support/windows_path.h"

namespace orvel::sets::path {
namespace {

namespace winpath = support::winpath;

using Answer = std::optional<ipc::CommandAnswer>;

// A path operation's result as the command's answer: the text, or its failure text.
Answer text_answer(support::Result<std::string> result) {
  return ipc::answer_json(ipc::value_or_fail(std::move(result)));
}

ipc::Command sync(ipc::CommandHandler handler) {
  return {ipc::Execution::sync, std::move(handler)};
}

// The resolver must already be registered among the services as const BaseDirectories when any
// command that uses it runs.
const BaseDirectories& resolver(const ipc::CommandContext& call) {
  return call.services().get<const BaseDirectories>();
}

}  // namespace

ipc::ServiceSet path_set() {
  ipc::ServiceSet set{.name = "path",
                      .commands = {},
                      .page_script = std::string(embedded::service_sets_path_constants_js)};
  auto& commands = set.commands;
  commands["resolve_directory"] = sync([](ipc::CommandContext& call) -> Answer {
    // The number is read through ArgumentType<BaseDirectory>, so a bad value fails with the texts
    // of parse_base_directory.
    const auto directory = call.args().required<BaseDirectory>("directory");
    const auto path = call.args().optional<std::string>("path");
    const auto resolved = ipc::value_or_fail(resolver(call).resolve(directory, path));
    // The resolved text has winpath's verbatim prefix stripped before it is answered.
    return ipc::answer_json(winpath::strip_verbatim_prefix(resolved));
  });
  commands["resolve"] = sync([](ipc::CommandContext& call) -> Answer {
    const auto paths = call.args().required<std::vector<std::string>>("paths");
    // The current directory is read on every call, even when every path is absolute, and a failure
    // to read it fails the call.
    const auto current = ipc::value_or_fail(resolver(call).current_directory());
    return ipc::answer_json(winpath::resolve(paths, current));
  });
  commands["normalize"] = sync([](ipc::CommandContext& call) -> Answer {
    return ipc::answer_json(winpath::normalize(call.args().required<std::string>("path")));
  });
  commands["join"] = sync([](ipc::CommandContext& call) -> Answer {
    return ipc::answer_json(winpath::join(call.args().required<std::vector<std::string>>("paths")));
  });
  commands["dirname"] = sync([](ipc::CommandContext& call) -> Answer {
    return text_answer(winpath::dirname(call.args().required<std::string>("path")));
  });
  commands["extname"] = sync([](ipc::CommandContext& call) -> Answer {
    return text_answer(winpath::extname(call.args().required<std::string>("path")));
  });
  commands["basename"] = sync([](ipc::CommandContext& call) -> Answer {
    const auto path = call.args().required<std::string>("path");
    const auto ext = call.args().optional<std::string>("ext");
    // Without "ext" the basename is computed with no extension argument.
    return text_answer(winpath::basename(path, ext));
  });
  commands["is_absolute"] = sync([](ipc::CommandContext& call) -> Answer {
    return ipc::answer_json(winpath::is_absolute(call.args().required<std::string>("path")));
  });
  return set;
}

}  // namespace orvel::sets::path
