#include "shell/webview_script_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <thread>

#include "fakes/fake_windowing.h"

namespace orvel::shell {
namespace {

using Scripts = std::vector<std::string>;

struct QueueFixture : ::testing::Test {
  fakes::FakeWindowing loop;
  std::map<std::string, std::unique_ptr<fakes::FakeWindowing::Window>, std::less<>> windows;
  WebviewScriptQueue queue{loop, [this](std::string_view label) -> platform::NativeWindow* {
                             const auto it = windows.find(label);
                             return it == windows.end() ? nullptr : it->second.get();
                           }};

  QueueFixture() { windows["main"] = std::make_unique<fakes::FakeWindowing::Window>("main"); }
  Scripts& ran() { return windows.at("main")->scripts; }
  void from_worker(std::string script) {
    std::thread([&] { ASSERT_TRUE(queue.evaluate("main", std::move(script)).ok()); }).join();
  }
};

TEST_F(QueueFixture, OnTheMainThreadWithNothingWaitingAScriptRunsAtOnce) {
  ASSERT_TRUE(queue.evaluate("main", "a").ok());
  EXPECT_EQ(ran(), Scripts{"a"});
  EXPECT_TRUE(loop.posted.empty());
}

// The windowing layer says which thread is the main one, wherever the queue was made.
TEST_F(QueueFixture, TheMainThreadIsTheOneTheWindowingLayerRuns) {
  loop.main_thread = std::thread::id();  // the loop runs on no thread of this test
  ASSERT_TRUE(queue.evaluate("main", "a").ok());
  EXPECT_TRUE(ran().empty());
  loop.run_posted();
  EXPECT_EQ(ran(), Scripts{"a"});
}

TEST_F(QueueFixture, WorkersScriptsWaitForTheLoopAndAreNotOvertakenByTheMainThread) {
  from_worker("1");
  from_worker("2");
  ASSERT_TRUE(queue.evaluate("main", "3").ok());  // main thread, but two are waiting
  EXPECT_TRUE(ran().empty());
  loop.run_posted();
  EXPECT_EQ(ran(), (Scripts{"1", "2", "3"}));
  ASSERT_TRUE(queue.evaluate("main", "4").ok());  // nothing waits any more
  EXPECT_EQ(ran().back(), "4");
}

TEST_F(QueueFixture, FailsWhenTheLoopNoLongerTakesWork) {
  loop.refuse_posts = true;
  std::thread([&] {
    const auto sent = queue.evaluate("main", "lost");
    ASSERT_FALSE(sent.ok());
    EXPECT_EQ(sent.error().message, "failed to send message to the webview");
  }).join();
  loop.refuse_posts = false;
  from_worker("next");
  loop.run_posted();
  EXPECT_EQ(ran(), Scripts{"next"});  // the refused script left nothing behind
}

TEST_F(QueueFixture, AScriptForAWebviewThatIsGoneIsDropped) {
  from_worker("late");
  windows.clear();
  loop.run_posted();  // nothing to run it in, and no crash
  EXPECT_TRUE(queue.evaluate("main", "none").ok());
}

}  // namespace
}  // namespace orvel::shell
