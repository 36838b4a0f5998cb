#include "support/thread_pool.h"

#include <utility>

namespace orvel::support {

ThreadPool::ThreadPool(std::size_t workers) : size_(workers) {
  if (size_ == 0) size_ = std::thread::hardware_concurrency();
  if (size_ == 0) size_ = 1;
}

ThreadPool::~ThreadPool() {
  join();
}

bool ThreadPool::started() const {
  const MutexLock lock(mutex_);
  return !workers_.empty();
}

bool ThreadPool::post(UniqueFunction<void()> task) {
  {
    const MutexLock lock(mutex_);
    if (!stopping_) {
      if (workers_.empty()) start_locked();
      tasks_.push_back(std::move(task));
      ready_.notify_one();
      return true;
    }
  }
  task = nullptr;  // dropped outside the lock: what it holds may post again
  return false;
}

void ThreadPool::stop() {
  std::deque<UniqueFunction<void()>> dropped;
  {
    const MutexLock lock(mutex_);
    stopping_ = true;
    dropped.swap(tasks_);
  }
  ready_.notify_all();
  // `dropped` goes here, outside the lock, on the calling thread.
}

void ThreadPool::join() {
  stop();
  std::vector<std::thread> workers;
  {
    const MutexLock lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.join();
}

void ThreadPool::start_locked() {
  workers_.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) workers_.emplace_back([this] { work(); });
}

void ThreadPool::work() {
  while (true) {
    UniqueFunction<void()> task;
    {
      MutexLock lock(mutex_);
      while (!stopping_ && tasks_.empty()) ready_.wait(lock);
      if (stopping_) return;  // whatever is still queued was dropped by stop()
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace orvel::support
