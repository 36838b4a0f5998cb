#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace orvel::fakes {

// Guards state that other threads change while a test waits for it. Every change made through
// `change` wakes the waiters, so a test waits for a condition it can name, with a deadline, instead
// of polling with sleeps.
class Signal {
 public:
  // Runs `apply` under the lock, then wakes every waiter.
  template <class Apply>
  decltype(auto) change(Apply&& apply) {
    // Woken under the lock: a waiter that sees its condition may destroy this object as soon as
    // it has the lock back, so nothing of it is touched once the lock is let go.
    std::lock_guard lock(mutex_);
    struct Notify {
      std::condition_variable& changed;
      ~Notify() { changed.notify_all(); }
    } notify{changed_};
    return std::forward<Apply>(apply)();
  }
  // Runs `read` under the lock.
  template <class Read>
  decltype(auto) read(Read&& read) const {
    std::lock_guard lock(mutex_);
    return std::forward<Read>(read)();
  }
  // Waits until `done()` (checked under the lock) holds; false when the deadline passed first.
  template <class Done>
  [[nodiscard]] bool wait(Done&& done,
                          std::chrono::milliseconds limit = std::chrono::seconds(30)) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, std::forward<Done>(done));
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
};

// For a condition that no fake can announce (the system's own state, read from /proc): checks it
// every few milliseconds until it holds or the deadline passes.
template <class Done>
[[nodiscard]] bool eventually(Done&& done,
                              std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace orvel::fakes
