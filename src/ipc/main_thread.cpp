#include "ipc/main_thread.h"

#include <exception>
#include <future>
#include <memory>
#include <string>

namespace orvel::ipc {

support::Status MainThread::run_and_wait(std::function<void()> task) {
  // Only the posted task holds the promise: a loop that destroys the task without running it breaks
  // the promise, which wakes the waiting caller.
  auto promise = std::make_shared<std::promise<void>>();
  std::future<void> reply = promise->get_future();
  const bool sent = windowing_.post([promise = std::move(promise), task = std::move(task)] {
    try {
      task();
      promise->set_value();
    } catch (...) {
      promise->set_exception(std::current_exception());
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

}  // namespace orvel::ipc
