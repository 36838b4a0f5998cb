#include "ipc/main_thread.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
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
  // Not back while the question waits in the loop; that it waited for the loop shows in the answer
  // and the thread the question ran on.
  EXPECT_EQ(worker.wait_for(0s), std::future_status::timeout);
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

// A call whose answers are kept, to be finished on the main thread.
struct FinishedCall {
  std::vector<std::string> answers;  // "ok <json>" or "failure <text>", in order
  std::shared_ptr<Caller> caller =
      std::make_shared<Caller>(Caller{"main", "main", nullptr, nullptr});
  Services services;
  CommandContext context{
      "cmd",
      "set",
      nlohmann::json::object(),
      {},
      caller,
      services,
      Responder(
          [this](CommandAnswer answer) {
            if (const auto* ok = std::get_if<JsonAnswer>(&answer)) {
              answers.push_back("ok " + ok->text);
            } else {
              answers.push_back("failure " +
                                std::get<FailureAnswer>(answer).value.get<std::string>());
            }
          },
          "dropped")};
};

TEST(MainThread, ACallFinishedThereIsAnsweredOnceFromTheMainThread) {
  struct Case {
    const char* what;
    bool from_worker;
    bool refuse;  // the loop no longer takes work
    bool drop;    // the loop ends with the task unrun
    std::vector<std::string> expected;
  };
  const std::string not_sent = "failure runtime error: failed to send message to the webview";
  for (const Case& c : {Case{"on the main thread", false, false, false, {"ok 1"}},
                        Case{"from a worker", true, false, false, {"ok 1"}},
                        Case{"refused", true, true, false, {not_sent}},
                        Case{"dropped unrun", true, false, true, {not_sent}}}) {
    fakes::FakeWindowing loop;
    loop.refuse_posts = c.refuse;
    MainThread main(loop);
    FinishedCall call;
    std::thread::id ran_on;
    auto finish = [&] {
      return main.finish_call(call.context, [&] {
        ran_on = std::this_thread::get_id();
        return answer_json(1);
      });
    };
    // Nobody waits for the loop: the worker is done before the task runs.
    const auto returned = c.from_worker ? std::async(std::launch::async, finish).get() : finish();
    EXPECT_FALSE(returned) << c.what;
    if (c.drop) loop.drop_posted();
    loop.run_posted();
    EXPECT_EQ(call.answers, c.expected) << c.what;
    if (c.expected == std::vector<std::string>{"ok 1"}) {
      EXPECT_EQ(ran_on, std::this_thread::get_id()) << c.what;
    }
  }
}

TEST(MainThread, AFinishingTaskMayAnswerLaterOrFail) {
  fakes::FakeWindowing loop;
  MainThread main(loop);
  // Handed on to a completion, as a dialog does: answered when the completion runs.
  FinishedCall later;
  std::optional<Responder> kept;
  (void)main.finish_call(later.context, [&](Responder& responder) { kept = std::move(responder); });
  EXPECT_TRUE(later.answers.empty());
  kept->respond(answer_json("picked"));
  EXPECT_EQ(later.answers, std::vector<std::string>{R"(ok "picked")"});

  // A failure thrown by the task is the answer, a command's failure included.
  FinishedCall failing;
  (void)main.finish_call(failing.context,
                         [&]() -> CommandAnswer { throw CommandFailure("no such menu"); });
  EXPECT_EQ(failing.answers, std::vector<std::string>{"failure no such menu"});
}

}  // namespace
}  // namespace orvel::ipc
