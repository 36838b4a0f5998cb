/*
 * A lazily started thread sleeps until the earliest time given to wake_at, clears it, runs expire_
 * without the lock and then asks to wake at the time expire_ returns; the destructor sets
 * stopping_, wakes the thread and joins it.
 */
#include "bridge/expiry_timer.h"

#include <utility>

namespace orvel::bridge {

ExpiryTimer::ExpiryTimer(Expire expire) : expire_(std::move(expire)) {}

ExpiryTimer::~ExpiryTimer() {
  std::thread thread;
  {
    const support::MutexLock lock(mutex_);
    stopping_ = true;
    // The thread is joined outside the lock, since run must take the lock to see stopping_.
    thread = std::move(thread_);
  }
  changed_.notify_all();
  if (thread.joinable()) thread.join();
}

void ExpiryTimer::wake_at(Clock::time_point when) {
  {
    const support::MutexLock lock(mutex_);
    if (stopping_ || (next_ && *next_ <= when)) return;  // it wakes sooner anyway
    next_ = when;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void ExpiryTimer::run() {
  for (;;) {
    {
      support::MutexLock lock(mutex_);
      for (;;) {
        if (stopping_) return;
        if (next_ && Clock::now() >= *next_) break;
        if (next_)
          changed_.wait_until(lock, *next_);
        else
          changed_.wait(lock);
      }
      // The time is cleared before expire_ runs, so a wake_at made during the run sets a fresh
      // one.
      next_.reset();
    }
    // Without the lock: `expire` takes its owner's, which a caller of `wake_at` may hold.
    if (const auto then = expire_(Clock::now())) wake_at(*then);
  }
}

}  // namespace orvel::bridge
