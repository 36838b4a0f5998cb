/*
 * Builds the "webview" service set. get_all_webviews lists each known web view with its window
 * label, read from the shared label directory. The two geometry commands share webview_bounds: it
 * selects the web view's window by "label" (or the caller's own web view), then reads the web
 * view's rectangle on the main thread and converts it to physical pixels.
 */
#include "sets/webview/webview_set.h"

#include <optional>
#include <string>

#include "ipc/window_labels.h"
#include "sets/window/native_call.h"
#include "sets/window/physical.h"
#include "support/geometry.h"

namespace orvel::sets::webview {
namespace {

using Answer = std::optional<ipc::CommandAnswer>;

Answer get_all_webviews(ipc::CommandContext& call) {
  auto list = nlohmann::json::array();
  // The list comes from the WindowLabels directory rather than from native windows, so it needs no
  // main-thread question.
  for (const auto& entry : call.services().get<ipc::WindowLabels>().webviews())
    list.push_back({{"window_label", entry.window_label}, {"label", entry.label}});
  return ipc::answer_json(list);
}

// The web view's bounds inside its window's client area, in physical pixels.
support::PhysicalRect webview_bounds(ipc::CommandContext& call) {
  // An absent or empty "label" means the caller's own web view; an unknown one fails with "webview
  // not found".
  const std::string window = window::select_webview_window(call, window::read_label(call));
  return window::read_window(call, window, window::kWebviewNotFound,
                             [](platform::NativeWindow& native, platform::WindowQueries& queries) {
                               // The rectangle and the scale factor are read in the same
                               // main-thread question, so both describe the window at one moment.
                               return support::to_physical(queries.webview_rect(native),
                                                           queries.scale_factor(native));
                             });
}

}  // namespace

ipc::ServiceSet webview_set() {
  ipc::ServiceSet set{.name = "webview", .commands = {}};
  set.commands["get_all_webviews"] = {ipc::Execution::async, &get_all_webviews};
  set.commands["webview_position"] = {ipc::Execution::async, [](ipc::CommandContext& call) {
                                        return Answer(ipc::answer_json(support::position_json(
                                            support::position_of(webview_bounds(call)))));
                                      }};
  set.commands["webview_size"] = {
      ipc::Execution::async, [](ipc::CommandContext& call) {
        return Answer(ipc::answer_json(support::size_json(support::size_of(webview_bounds(call)))));
      }};
  // The developer tools are off in this product: "internal_toggle_devtools" stays unanswered.
  return set;
}

}  // namespace orvel::sets::webview
