/*
 * The `hold` callback sets held_ and blocks until released_. `wait_held` waits for held_, and
 * `release` sets released_ for good, so later holds return at once.
 */
#include "harness/server_pause.h"

namespace orvel::e2e {

std::function<void()> ServerPause::hold() {
  return [this] {
    std::unique_lock lock(mutex_);
    held_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
  };
}

bool ServerPause::wait_held(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return held_; });
}

void ServerPause::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
}

}  // namespace orvel::e2e
