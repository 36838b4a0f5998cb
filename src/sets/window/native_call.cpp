/*
 * Resolves the "label" argument of window and webview commands to a window label, falling back to
 * the caller's window or web view. Lookup failures become command failures with fixed messages.
 */
#include "sets/window/native_call.h"

#include "ipc/window_labels.h"

namespace orvel::sets::window {
std::optional<std::string> read_label(const ipc::CommandContext& call) {
  auto label = call.args().optional<std::string>("label");
  // An empty label is treated like an absent one, so "" selects the caller instead of failing as
  // an unknown window.
  if (label && label->empty()) return std::nullopt;
  return label;
}

std::string select_window(ipc::CommandContext& call, const std::optional<std::string>& label) {
  if (!label) return call.caller().window_label;
  if (!call.services().get<ipc::WindowLabels>().has_window(*label))
    throw ipc::CommandFailure(std::string(kWindowNotFound));
  return *label;
}

std::string select_webview_window(ipc::CommandContext& call,
                                  const std::optional<std::string>& label) {
  // With no label, the caller's own web view label is looked up in the directory to find its
  // window.
  const auto window = call.services().get<ipc::WindowLabels>().window_of_webview(
      label ? *label : call.caller().webview_label);
  if (!window) throw ipc::CommandFailure(std::string(kWebviewNotFound));
  return *window;
}

void fail_runtime(std::string_view reason) {
  throw ipc::CommandFailure("runtime error: " + std::string(reason));
}

}  // namespace orvel::sets::window
