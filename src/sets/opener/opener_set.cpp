/*
 * Registers the "opener" command set. open_url checks a URL and optional program against a scope
 * before asking the platform launcher to open it, and reveal_item_in_dir groups paths by folder
 * and asks the launcher to show each group. The scope comes from an optional source called on each
 * open_url call; with no source, a default-constructed scope is checked. Both commands run
 * asynchronously and answer null on success. A link-opening page script is attached only when the
 * options ask for it.
 */
#include "sets/opener/opener_set.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "embedded_text.h"
#include "platform/launcher.h"
#include "sets/opener/reveal_paths.h"

namespace orvel::sets::opener {
namespace {

std::optional<ipc::CommandAnswer> open_url(const ScopeSource& source, ipc::CommandContext& call) {
  // The scope is the call's first (injected) argument, so its failure comes before any argument's.
  UrlScope scope;
  // Without a source, the default-constructed scope is what may_open judges.
  if (source) scope = ipc::value_or_fail(source(call));
  const auto url = call.args().required<std::string>("url");
  const auto with = call.args().optional<std::string>("with");
  // The refusal is decided before the launcher is fetched, so a refused URL never reaches the
  // platform.
  if (!may_open(scope, url, with)) return ipc::answer_failure(open_url_refusal(url, with));

  auto& launcher = call.services().get<platform::Launcher>();
  // A launcher failure fails the call; the null answer is sent only after the open succeeded.
  ipc::value_or_fail(with ? launcher.open_with_program(*with, url)
                          : launcher.open_with_default(url));
  return ipc::answer_json(nullptr);
}

support::Result<std::string> current_dir() {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::current_path(error);
  if (error) {
    // The message carries the system code, for example "No such file or directory (os error 2)".
    return support::make_error(error.message() + " (os error " + std::to_string(error.value()) +
                               ")");
  }
  return dir.string();
}

std::optional<ipc::CommandAnswer> reveal_item_in_dir(ipc::CommandContext& call) {
  const auto paths = call.args().required<std::vector<std::string>>("paths");
  // current_dir's result is passed whole, failure included, so reveal_groups decides whether a
  // missing working directory matters for these paths.
  const auto groups = ipc::value_or_fail(reveal_groups(paths, current_dir()));

  auto& launcher = call.services().get<platform::Launcher>();
  for (const RevealGroup& group : groups) {
    // A file manager that cannot show one folder does not keep the others from being shown.
    static_cast<void>(launcher.show_items(group.folder, group.items));
  }
  return ipc::answer_json(nullptr);
}

}  // namespace

ipc::ServiceSet opener_set(OpenerOptions options) {
  ipc::ServiceSet set{.name = "opener"};
  set.commands["open_url"] = {ipc::Execution::async,
                              [source = std::move(options.scope)](ipc::CommandContext& call) {
                                return open_url(source, call);
                              }};
  set.commands["reveal_item_in_dir"] = {ipc::Execution::async, &reveal_item_in_dir};
  // The script text is copied from the embedded resource only when link opening on click was
  // requested.
  if (options.open_links_on_click)
    set.page_script = std::string(embedded::service_sets_opener_links_js);
  return set;
}

}  // namespace orvel::sets::opener
