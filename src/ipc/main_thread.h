#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ipc/webview_scripts.h"
#include "platform/windowing.h"
#include "support/result.h"

namespace orvel::ipc {

// Besides `kScriptNotSent`, the reason a question to the main thread gets no answer.
inline constexpr std::string_view kReplyNotReceived = "failed to receive message from webview";

// Lets any thread run a question on the main thread and wait for its answer: native windows and
// monitors may only be read there. On the main thread itself the question runs at once.
class MainThread {
 public:
  static constexpr std::string_view kServiceName = "main thread";
  explicit MainThread(platform::Windowing& windowing) : windowing_(windowing) {}
  MainThread(const MainThread&) = delete;
  MainThread& operator=(const MainThread&) = delete;

  [[nodiscard]] bool is_current() const { return windowing_.is_current(); }

  // The question's result. Fails with `kScriptNotSent` when the event loop no longer takes
  // work, and with `kReplyNotReceived` when the loop ends before it ran the question; the caller
  // never waits for a loop that is gone. An exception thrown by the question reaches the caller.
  template <class F>
  [[nodiscard]] auto ask(F&& question) {
    using R = std::invoke_result_t<F&>;
    if constexpr (std::is_void_v<R>) {
      if (is_current()) {
        question();
        return support::Status(support::Unit{});
      }
      return run_and_wait([&question] { question(); });
    } else {
      using Answer = support::Result<R>;
      if (is_current()) return Answer(question());
      std::optional<R> answer;
      auto done = run_and_wait([&] { answer.emplace(question()); });
      if (!done) return Answer(std::move(done).error());
      return Answer(std::move(*answer));
    }
  }

 private:
  // Posts `task` and blocks until it ran, or until the loop dropped it.
  [[nodiscard]] support::Status run_and_wait(std::function<void()> task);

  platform::Windowing& windowing_;
};

}  // namespace orvel::ipc
