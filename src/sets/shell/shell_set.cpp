/*
 * Registers the shell set's one asynchronous "open" command and its links page script. The command
 * reads "path" and an optional "with", checks the path against the open pattern, then passes it to
 * the platform launcher: with the named program when "with" is given, otherwise with the system's
 * default handler.
 */
#include "sets/shell/shell_set.h"

#include <optional>
#include <string>
#include <string_view>

#include "embedded_text.h"
#include "platform/launcher.h"
#include "sets/shell/open_pattern.h"
#include "sets/shell/programs.h"

namespace orvel::sets::shell {
namespace {

// The "with" argument: a program of the table, read from its text.
struct Program {
  std::string_view name;

  // Converts the value to a string first and passes that conversion's error on unchanged. It then
  // looks the text up through program_for, so "Google Chrome" lowers to "google chrome" and gives
  // "google-chrome". Any other text fails with "unknown program " followed by the text as given.
  static support::Result<Program> from_argument(const nlohmann::json& value) {
    auto text = ipc::ArgumentType<std::string>::convert(value);
    if (!text) return std::move(text).error();
    if (const auto program = program_for(*text)) return Program{*program};
    return support::make_error("unknown program " + *text);
  }
};

std::optional<ipc::CommandAnswer> open(ipc::CommandContext& call) {
  const auto path = call.args().required<std::string>("path");
  const auto with = call.args().optional<Program>("with");
  // The pattern is checked before the launcher is fetched, so a refused address never reaches it.
  if (!open_pattern_accepts(path)) return ipc::answer_failure(open_pattern_refusal());

  auto& launcher = call.services().get<platform::Launcher>();
  // value_or_fail turns a launcher failure into the command's failure; on success the answer is
  // JSON null.
  ipc::value_or_fail(with ? launcher.open_with_program(with->name, path)
                          : launcher.open_with_default(path));
  return ipc::answer_json(nullptr);
}

}  // namespace

orvel::ipc::ServiceSet shell_set() {
  orvel::ipc::ServiceSet set{.name = "shell"};
  set.commands["open"] = {ipc::Execution::async, &open};
  set.page_script = std::string(embedded::service_sets_shell_links_js);
  return set;
}

}  // namespace orvel::sets::shell
