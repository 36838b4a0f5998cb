#include "support/thread_pool.h"

namespace orvel::support {

ThreadPool::ThreadPool(std::size_t workers) : size_(workers) {
  if (size_ == 0) size_ = std::thread::hardware_concurrency();
  if (size_ == 0) size_ = 1;
}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (auto& worker : workers_) worker.join();
}

bool ThreadPool::started() const {
  std::lock_guard lock(mutex_);
  return !workers_.empty();
}

void ThreadPool::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (workers_.empty()) start_locked();
    tasks_.push_back(std::move(task));
  }
  ready_.notify_one();
}

void ThreadPool::start_locked() {
  workers_.reserve(size_);
  for (std::size_t i = 0; i < size_; ++i) workers_.emplace_back([this] { work(); });
}

void ThreadPool::work() {
  while (true) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;  // stopping, and nothing left to run
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace orvel::support
