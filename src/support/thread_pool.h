#pragma once

#include <cstddef>
#include <deque>
#include <thread>
#include <vector>

#include "support/mutex.h"
#include "support/unique_function.h"

namespace orvel::support {

// A fixed pool of worker threads for asynchronous commands: one worker per logical processor unless
// told otherwise, all started together on first use, then kept until the pool stops.
class ThreadPool {
 public:
  explicit ThreadPool(std::size_t workers = 0);  // 0: one per logical processor
  // Stops the pool and waits for the tasks that are running.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Queues `task`. Once the pool has stopped, drops it instead (on the calling thread) and returns
  // false.
  [[nodiscard]] bool post(UniqueFunction<void()> task);
  // Takes no more tasks: the queued ones are dropped here, on the calling thread, without running;
  // the running ones go on. Idle workers end.
  void stop();
  // Stops, then waits until every worker has ended. A task that never returns keeps it waiting.
  void join();

  [[nodiscard]] std::size_t worker_count() const { return size_; }
  [[nodiscard]] bool started() const;

 private:
  void start_locked() ORVEL_REQUIRES(mutex_);
  void work();

  std::size_t size_;
  mutable Mutex mutex_;
  ConditionVariable ready_;
  std::deque<UniqueFunction<void()>> tasks_ ORVEL_GUARDED_BY(mutex_);
  std::vector<std::thread> workers_ ORVEL_GUARDED_BY(mutex_);
  bool stopping_ ORVEL_GUARDED_BY(mutex_) = false;
};

}  // namespace orvel::support
