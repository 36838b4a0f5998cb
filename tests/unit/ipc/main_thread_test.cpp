#include "ipc/main_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include "fakes/fake_windowing.h"

namespace orvel::ipc {
namespace {

using namespace std::chrono_literals;

TEST(MainThread, OnTheMainThreadTheQuestionRunsAtOnce) {
  fakes::FakeWindowing loop;
  loop.refuse_posts = true;  // nothing may go through the loop
  MainThread main(loop);
  EXPECT_TRUE(main.is_current());
  const auto answer = main.ask([] { return 42; });
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), 42);
  loop.main_thread = std::thread::id();  // the windowing layer alone says which thread is main
  EXPECT_FALSE(main.is_current());
}

TEST(MainThread, AWorkerWaitsForTheLoopToAnswer) {
  fakes::FakeWindowing loop;
  MainThread main(loop);
  std::thread::id ran_on;
  auto worker = std::async(std::launch::async, [&] {
    EXPECT_FALSE(main.is_current());
    return main.ask([&] {
      ran_on = std::this_thread::get_id();
      return std::string("answer");
    });
  });
  ASSERT_TRUE(loop.wait_posted());
  EXPECT_EQ(worker.wait_for(50ms), std::future_status::timeout);  // still waiting
  loop.run_posted();
  const auto answer = worker.get();
  ASSERT_TRUE(answer.ok());
  EXPECT_EQ(answer.value(), "answer");
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThread, ALoopThatRefusesWorkFailsTheQuestionUnasked) {
  fakes::FakeWindowing loop;
  loop.refuse_posts = true;
  MainThread main(loop);
  bool ran = false;
  auto answer = std::async(std::launch::async, [&] { return main.ask([&] { ran = true; }); }).get();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "failed to send message to the webview");
  EXPECT_FALSE(ran);
}

TEST(MainThread, ALoopThatEndsBeforeAnsweringReleasesTheWorker) {
  fakes::FakeWindowing loop;
  MainThread main(loop);
  auto worker = std::async(std::launch::async, [&] { return main.ask([] { return 1; }); });
  ASSERT_TRUE(loop.wait_posted());
  loop.drop_posted();
  ASSERT_EQ(worker.wait_for(10s), std::future_status::ready);
  const auto answer = worker.get();
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().message, "failed to receive message from webview");
}

TEST(MainThread, AFailureOfTheQuestionReachesTheWorker) {
  fakes::FakeWindowing loop;
  MainThread main(loop);
  auto worker = std::async(std::launch::async, [&] {
    return main.ask([]() -> int { throw std::runtime_error("window went away"); });
  });
  ASSERT_TRUE(loop.wait_posted());
  loop.run_posted();
  try {
    (void)worker.get();
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "window went away");
  }
}

}  // namespace
}  // namespace orvel::ipc
