#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ipc/command.h"
#include "ipc/main_thread.h"
#include "platform/window_queries.h"
#include "platform/windowing.h"

// How the window and webview commands reach a native window: the selector, then a question that
// runs on the main thread against the window as it is at that moment.
namespace orvel::sets::window {

inline constexpr std::string_view kWindowNotFound = "window not found";
inline constexpr std::string_view kWebviewNotFound = "webview not found";

// Reads the argument "label": none when it is absent, null or empty.
[[nodiscard]] std::optional<std::string> read_label(const ipc::CommandContext& call);
// The label of the window a command acts on: the caller's without a label, else the window with
// that label; "window not found" when there is none.
[[nodiscard]] std::string select_window(ipc::CommandContext& call,
                                        const std::optional<std::string>& label);
// The same for web views, answering the label of the web view's window ("webview not found").
[[nodiscard]] std::string select_webview_window(ipc::CommandContext& call,
                                                const std::optional<std::string>& label);

// Ends the command with "runtime error: {reason}".
[[noreturn]] void fail_runtime(std::string_view reason);

// Runs `read(native window, queries)` on the main thread for the window `label` and gives its
// result. A window gone by then ends the command with `gone`; a question the event loop does not
// answer, with the runtime error.
template <class F>
auto read_window(ipc::CommandContext& call, const std::string& label, std::string_view gone,
                 F read) {
  using R = std::invoke_result_t<F&, platform::NativeWindow&, platform::WindowQueries&>;
  auto& main_thread = call.services().get<ipc::MainThread>();
  auto& windows = call.services().get<platform::WindowLookup>();
  auto& queries = call.services().get<platform::WindowQueries>();
  auto answer = main_thread.ask([&]() -> std::optional<R> {
    platform::NativeWindow* window = windows.find_window(label);
    if (!window) return std::nullopt;
    return read(*window, queries);
  });
  if (!answer) fail_runtime(answer.error().message);
  if (!answer.value()) throw ipc::CommandFailure(std::string(gone));
  return std::move(*answer.value());
}

}  // namespace orvel::sets::window
