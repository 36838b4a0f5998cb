#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ipc/answer.h"
#include "ipc/command.h"
#include "ipc/webview_scripts.h"
#include "platform/windowing.h"
#include "support/result.h"
#include "support/unique_function.h"

namespace orvel::ipc {

// Besides `kScriptNotSent`, the reason a question to the main thread gets no answer.
inline constexpr std::string_view kReplyNotReceived = "failed to receive message from webview";

// How the rest of the core gets work done on the main thread, where native windows, menus and
// dialogs may be touched, in one of two ways (docs/architecture.md, Threads):
// - `ask`: a short question whose value the asking thread needs to go on; a worker waits for it.
// - `finish_call`: a command call is finished on the main thread and answered from there, at once
//   or later (from a dialog's response); nobody waits. Whatever waits on the user or on the engine
//   goes this way.
// On the main thread itself both run at once.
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

  // Takes the call's responder and runs `task` on the main thread. The task either gives the
  // answer (`task()` returns a CommandAnswer) or takes the responder (`task(Responder&)`) and
  // answers through it, now or later from the loop; a failure it throws is the answer. A loop that
  // no longer takes work, or ends before the task ran, answers "runtime error: failed to send
  // message to the webview". Gives what the handler returns: nothing, the answer comes from there.
  template <class F>
  [[nodiscard]] std::optional<CommandAnswer> finish_call(CommandContext& call, F task) {
    run_answering(call.take_responder(), [task = std::move(task)](Responder& responder) mutable {
      if constexpr (std::is_invocable_v<F&, Responder&>) {
        answer_from(responder, [&]() -> std::optional<CommandAnswer> {
          task(responder);
          return std::nullopt;
        });
      } else {
        answer_from(responder, task);
      }
    });
    return std::nullopt;
  }

 private:
  // Posts `task` and blocks until it ran, or until the loop dropped it.
  [[nodiscard]] support::Status run_and_wait(support::UniqueFunction<void()> task);
  // Runs `task(responder)` at once on the main thread, else posts it with the responder.
  void run_answering(Responder responder, support::UniqueFunction<void(Responder&)> task);

  platform::Windowing& windowing_;
};

}  // namespace orvel::ipc
