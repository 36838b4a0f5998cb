#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "support/thread_annotations.h"

// The locks of the core, as Clang's thread-safety analysis sees them: members that a Mutex guards
// are declared ORVEL_GUARDED_BY(it), and every access to them must hold it through a MutexLock.
namespace orvel::support {

// A std::mutex that the analysis knows.
class ORVEL_CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ORVEL_ACQUIRE() { mutex_.lock(); }
  void unlock() ORVEL_RELEASE() { mutex_.unlock(); }
  // Takes the lock only when it is free; a MutexLock can then adopt it.
  [[nodiscard]] bool try_lock() ORVEL_TRY_ACQUIRE(true) { return mutex_.try_lock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction.
class ORVEL_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ORVEL_ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  // Takes over the lock the caller already holds (after a successful try_lock).
  MutexLock(Mutex& mutex, std::adopt_lock_t) ORVEL_REQUIRES(mutex)
      : lock_(mutex.mutex_, std::adopt_lock) {}
  ~MutexLock() ORVEL_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  friend class ConditionVariable;
  std::unique_lock<std::mutex> lock_;
};

// Waits for a change that another thread makes under the same Mutex. There is no waiting with a
// predicate: the analysis cannot see that a predicate runs under the lock, so the caller writes
// the loop itself, where it can (`while (!ready_) changed_.wait(lock);`).
class ConditionVariable {
 public:
  // Lets go of the lock while it waits and holds it again when it returns, which it may also do
  // without a notification.
  void wait(MutexLock& lock) { changed_.wait(lock.lock_); }
  // As wait, but returns at `deadline` at the latest.
  template <class Clock, class Duration>
  void wait_until(MutexLock& lock, const std::chrono::time_point<Clock, Duration>& deadline) {
    (void)changed_.wait_until(lock.lock_, deadline);
  }
  void notify_one() noexcept { changed_.notify_one(); }
  void notify_all() noexcept { changed_.notify_all(); }

 private:
  std::condition_variable changed_;
};

}  // namespace orvel::support
