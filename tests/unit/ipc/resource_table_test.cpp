/*
 * Exercises the resource table from several threads at once. Entries are added, looked up by id
 * and kind, and taken out by close or remove, and an object a lookup returned stays alive after
 * the table drops its entry. Each test builds its own table.
 */
#include "ipc/resource_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace orvel::ipc {
namespace {

TEST(ResourceTable, ThreadsAddLookUpAndCloseTheirOwnEntriesSideBySide) {
  ResourceTable table;
  constexpr int kThreads = 4;
  constexpr int kEach = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread touches only ids it made itself, so the checks hold whatever the interleaving;
    // the values t * kEach + i differ across threads, e.g. thread 2, i 5 stores 605.
    threads.emplace_back([&table, t] {
      std::vector<std::uint32_t> ids;
      for (int i = 0; i < kEach; ++i) {
        ids.push_back(table.add(std::make_shared<int>(t * kEach + i), ResourceKind::open_file));
      }
      for (int i = 0; i < kEach; ++i) {
        const auto found = table.get<int>(ids[i], ResourceKind::open_file);
        ASSERT_TRUE(found.ok());
        EXPECT_EQ(*found.value(), t * kEach + i);
        // A lookup must match the kind as well as the id.
        EXPECT_FALSE(table.get<int>(ids[i], ResourceKind::image).ok());  // of another kind
      }
      for (int i = 0; i < kEach; ++i) {
        if (i % 2 == 0) {
          EXPECT_TRUE(table.close(ids[i]).ok());
        } else {
          EXPECT_TRUE(table.remove(ids[i], ResourceKind::open_file));
        }
        // Whichever way the entry went out, closing it again is expected to fail.
        EXPECT_FALSE(table.close(ids[i]).ok());
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 4 threads times 300 entries, each taken out once, leave nothing behind.
  EXPECT_EQ(table.size(), 0u);
}

TEST(ResourceTable, AnObjectOutlivesItsEntryWhileACommandHoldsIt) {
  ResourceTable table;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 64; ++i)
    ids.push_back(table.add(std::make_shared<int>(i), ResourceKind::image));
  std::vector<std::pair<int, std::shared_ptr<int>>> held;  // the entry's index, its object
  std::thread reader([&] {
    for (int i = 0; i < 64; ++i) {
      if (auto found = table.get<int>(ids[i], ResourceKind::image))
        held.emplace_back(i, found.value());
    }
  });
  // clear races the reader, so held ends up with anywhere from none to all 64 objects.
  table.clear();
  reader.join();
  EXPECT_EQ(table.size(), 0u);
  // Each object taken is whole and is the one its id named, although its entry is gone.
  for (const auto& [index, object] : held) EXPECT_EQ(*object, index);
}

}  // namespace
}  // namespace orvel::ipc
