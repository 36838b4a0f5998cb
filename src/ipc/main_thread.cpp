#include "ipc/main_thread.h"

#include <exception>
#include <future>
#include <string>

namespace orvel::ipc {

support::Status MainThread::run_and_wait(support::UniqueFunction<void()> task) {
  // Only the posted task holds the promise: a loop that destroys the task without running it breaks
  // the promise, which wakes the waiting caller.
  std::promise<void> promise;
  std::future<void> reply = promise.get_future();
  const bool sent =
      windowing_.post([promise = std::move(promise), task = std::move(task)]() mutable {
        try {
          task();
          promise.set_value();
        } catch (...) {
          promise.set_exception(std::current_exception());
        }
      });
  if (!sent) return support::make_error(std::string(kScriptNotSent));
  try {
    reply.get();
  } catch (const std::future_error& error) {
    if (error.code() != std::future_errc::broken_promise) throw;
    return support::make_error(std::string(kReplyNotReceived));
  }
  return support::Unit{};
}

void MainThread::run_answering(Responder responder,
                               support::UniqueFunction<void(Responder&)> task) {
  if (is_current()) {
    task(responder);
    return;
  }
  // Until the task runs, the responder goes only with a task the loop refused or never ran.
  std::string dropped =
      responder.answer_when_dropped("runtime error: " + std::string(kScriptNotSent));
  (void)windowing_.post([responder = std::move(responder), dropped = std::move(dropped),
                         task = std::move(task)]() mutable {
    (void)responder.answer_when_dropped(std::move(dropped));
    task(responder);
  });
}

}  // namespace orvel::ipc
