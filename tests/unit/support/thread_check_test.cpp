#include "support/thread_check.h"

#include <gtest/gtest.h>

#include <thread>

#include "menu_model/menus.h"

namespace orvel::support {
namespace {

// Whether `ask` answers true when run on a thread of its own.
template <class Ask>
bool on_other_thread(Ask ask) {
  bool answer = false;
  std::thread([&] { answer = ask(); }).join();
  return answer;
}

TEST(ThreadCheck, OnlyTheRecordedThreadIsTheMainOneWhileTheRecordLives) {
  EXPECT_TRUE(on_main_thread());
  EXPECT_TRUE(on_other_thread(on_main_thread)) << "without a record every thread passes";
  {
    const MainThreadRecord record;
    EXPECT_TRUE(on_main_thread());
    EXPECT_FALSE(on_other_thread(on_main_thread));
    // A loop run on another thread makes that thread the main one until it ends, then this one
    // is again.
    EXPECT_TRUE(on_other_thread([] {
      const MainThreadRecord inner;
      return on_main_thread();
    }));
    EXPECT_TRUE(on_main_thread());
    EXPECT_FALSE(on_other_thread(on_main_thread));
  }
  EXPECT_TRUE(on_other_thread(on_main_thread));
}

// A member of a "main thread only" contract, called on another thread, ends the process with a
// report that names the contract and the member.
TEST(ThreadCheckDeathTest, AMainThreadMemberCalledElsewhereEndsTheProcessWithAReport) {
  if (!kThreadChecks) GTEST_SKIP() << "the thread checks are compiled out of this build";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  menu_model::Menus menus({});
  const auto close_elsewhere = [&] {
    const MainThreadRecord record;
    std::thread([&] { menus.window_closed("main"); }).join();
  };
  EXPECT_DEATH(close_elsewhere(), "panicked at .*menus.cpp:.*\nmain thread only: `.*window_closed");
  // On the main thread the same call is fine.
  const MainThreadRecord record;
  menus.window_closed("main");
}

}  // namespace
}  // namespace orvel::support
