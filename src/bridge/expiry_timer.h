#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include "support/mutex.h"
#include "support/unique_function.h"

namespace orvel::bridge {

// Runs `expire` on a thread of its own whenever the time it asked for has come, so that what has
// expired goes without waiting for the next event that would otherwise notice it. `expire(now)`
// lets go of what expired by `now` and gives the next time it wants to run (none: not until
// `wake_at`). The thread starts at the first `wake_at` and sleeps in between; it ends with the
// timer.
class ExpiryTimer {
 public:
  using Clock = std::chrono::steady_clock;
  using Expire = support::UniqueFunction<std::optional<Clock::time_point>(Clock::time_point now)>;

  explicit ExpiryTimer(Expire expire);
  // Waits for a run of `expire` under way.
  ~ExpiryTimer();
  ExpiryTimer(const ExpiryTimer&) = delete;
  ExpiryTimer& operator=(const ExpiryTimer&) = delete;

  // Runs `expire` at `when` at the latest. Any thread; never calls `expire` itself, so a caller
  // may hold the locks `expire` takes.
  void wake_at(Clock::time_point when);

 private:
  void run();

  Expire expire_;
  support::Mutex mutex_;
  support::ConditionVariable changed_;
  std::optional<Clock::time_point> next_ ORVEL_GUARDED_BY(mutex_);
  bool stopping_ ORVEL_GUARDED_BY(mutex_) = false;
  std::thread thread_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::bridge
