/*
 * Tests ThreadPool. Workers start only when the first task is posted, and tasks posted from
 * several threads each run once, on pool workers and never on a posting thread. stop() refuses new
 * posts and destroys queued tasks on its caller's thread without waiting for the running one.
 * join() then waits for that running task to end.
 */
#include "support/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orvel::support {
namespace {

TEST(ThreadPool, StartsItsWorkersOnFirstUseAndRunsEveryTaskOnceFromAnyThread) {
  constexpr int kPosters = 4;
  constexpr int kTasksEach = 500;
  std::vector<std::atomic<int>> runs(kPosters * kTasksEach);
  std::mutex mutex;
  std::set<std::thread::id> ran_on;
  std::atomic<int> done{0};
  std::promise<void> all_done;
  {
    ThreadPool pool(3);
    // worker_count is known before any worker has started.
    EXPECT_EQ(pool.worker_count(), 3u);
    EXPECT_FALSE(pool.started());
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&, p] {
        for (int i = 0; i < kTasksEach; ++i) {
          EXPECT_TRUE(pool.post([&, n = p * kTasksEach + i] {
            ++runs[n];
            {
              std::lock_guard lock(mutex);
              ran_on.insert(std::this_thread::get_id());
            }
            // Whichever of the 2000 tasks finishes last fulfils the promise, so the test waits for
            // completion without polling.
            if (++done == kPosters * kTasksEach) all_done.set_value();
          }));
        }
      });
    }
    for (auto& poster : posters) poster.join();
    EXPECT_TRUE(pool.started());
    all_done.get_future().wait();
  }
  for (const auto& count : runs) ASSERT_EQ(count.load(), 1);
  // No more than the three workers ran tasks, and none ran on the test thread.
  EXPECT_LE(ran_on.size(), 3u);
  EXPECT_FALSE(ran_on.contains(std::this_thread::get_id()));
}

// Records where a task went: run, or dropped on which thread.
struct Traced {
  struct Log {
    std::mutex mutex;
    std::vector<std::pair<int, std::thread::id>> dropped;
    std::vector<int> ran;
  };
  Traced(int id, Log& log) : id(id), log(&log) {}
  // The moved-from instance loses its log, so only the last holder can report a drop.
  Traced(Traced&& other) noexcept : id(other.id), log(std::exchange(other.log, nullptr)) {}
  Traced(const Traced& other) = delete;
  // A Traced destroyed while still holding its log was never run, and it records the thread that
  // destroyed it.
  ~Traced() {
    if (!log) return;
    std::lock_guard lock(log->mutex);
    log->dropped.emplace_back(id, std::this_thread::get_id());
  }
  void run() {
    std::lock_guard lock(log->mutex);
    log->ran.push_back(id);
    // Clearing log after the run keeps the later destruction from counting as a drop.
    log = nullptr;
  }
  int id;
  Log* log;
};

TEST(ThreadPool, StopDropsWhatWaitsOnTheCallingThreadAndJoinWaitsForWhatRuns) {
  Traced::Log log;
  ThreadPool pool(1);
  std::promise<void> started;
  std::promise<void> let_go;
  std::atomic<bool> first_finished{false};
  ASSERT_TRUE(pool.post([&] {
    started.set_value();
    let_go.get_future().wait();
    first_finished = true;
  }));
  // The single worker is now busy, so tasks 1 and 2 must wait in the queue.
  started.get_future().wait();
  for (int id : {1, 2}) {
    // The task holds its Traced through a shared_ptr, so the Traced is destroyed, and logs, only
    // when the last copy of the task goes.
    auto traced = std::make_shared<Traced>(id, log);
    ASSERT_TRUE(pool.post([traced] { traced->run(); }));
  }

  pool.stop();
  auto late = std::make_shared<Traced>(3, log);
  EXPECT_FALSE(pool.post([late] { late->run(); }));
  // Releasing this last reference after the refused post destroys task 3 on this thread.
  late.reset();
  {
    std::lock_guard lock(log.mutex);
    const auto here = std::this_thread::get_id();
    EXPECT_EQ(log.dropped,
              (std::vector<std::pair<int, std::thread::id>>{{1, here}, {2, here}, {3, here}}));
    EXPECT_TRUE(log.ran.empty());
  }
  EXPECT_FALSE(first_finished);  // stopping does not wait

  // The release comes from another thread while join() blocks here, which shows that join waits
  // for the running task.
  std::thread release([&] { let_go.set_value(); });
  pool.join();
  EXPECT_TRUE(first_finished);
  release.join();
}

}  // namespace
}  // namespace orvel::support
