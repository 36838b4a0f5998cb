#include "bridge/bridge_calls.h"

#include <gtest/gtest.h>

#include <barrier>
#include <thread>
#include <vector>

namespace orvel::bridge {
namespace {

using namespace std::chrono_literals;
using Clock = BridgeCalls::Clock;

ipc::Responder answering_into(std::optional<ipc::CommandAnswer>& answer) {
  return ipc::Responder([&answer](ipc::CommandAnswer a) { answer = std::move(a); });
}

TEST(BridgeCalls, ACallIsRememberedWhileItRunsAndForAMinuteAfterItAnswered) {
  BridgeCalls calls;
  std::optional<ipc::CommandAnswer> answer;
  const Clock::time_point start = Clock::now();
  ipc::Responder responder = calls.track({"main", 3, 7}, answering_into(answer));
  EXPECT_TRUE(calls.received({"main", 3, 7}, start + 24h));  // still running: any time later
  EXPECT_FALSE(calls.received({"main", 3, 8}));
  EXPECT_FALSE(calls.received({"main", 2, 7}));
  EXPECT_FALSE(calls.received({"other", 3, 7}));

  responder.respond(ipc::answer_json(1));
  ASSERT_TRUE(answer);  // the answer goes through
  const Clock::time_point answered = Clock::now();
  EXPECT_TRUE(calls.received({"main", 3, 7}, answered + BridgeCalls::kKeptAfterAnswer - 1s));
  EXPECT_FALSE(calls.received({"main", 3, 7}, answered + BridgeCalls::kKeptAfterAnswer + 1s));
}

TEST(BridgeCalls, ADroppedResponderCountsAsAnsweredAndARepeatedIdentifierAsRunning) {
  BridgeCalls calls;
  std::optional<ipc::CommandAnswer> answer;
  {
    ipc::Responder first = calls.track({"main", 0, 1}, answering_into(answer));
    ipc::Responder second = calls.track({"main", 0, 1}, ipc::Responder());
    second.respond(ipc::answer_json(2));
    // One of two requests with one identifier still runs: kept whatever the time.
    EXPECT_TRUE(calls.received({"main", 0, 1}, Clock::now() + 24h));
  }  // the first is dropped unanswered
  EXPECT_FALSE(answer);
  EXPECT_TRUE(calls.received({"main", 0, 1}));
  EXPECT_FALSE(calls.received({"main", 0, 1}, Clock::now() + BridgeCalls::kKeptAfterAnswer + 1s));
}

// A page that makes calls without end keeps the newest answered ones only.
TEST(BridgeCalls, AtMostTheNewestAnsweredCallsAreKept) {
  BridgeCalls calls;
  const Clock::time_point now = Clock::now();
  for (std::uint32_t id = 0; id <= BridgeCalls::kAnsweredKept; ++id) {
    auto responder = calls.track({"main", 0, id}, ipc::Responder());
    responder = ipc::Responder();  // answered (dropped) at once, through the tracking responder
  }
  EXPECT_FALSE(calls.received({"main", 0, 0}, now));
  EXPECT_TRUE(calls.received({"main", 0, 1}));
  EXPECT_TRUE(calls.received({"main", 0, BridgeCalls::kAnsweredKept}));
}

// Calls answer on workers while the main thread asks about them.
TEST(BridgeCalls, WorkersAnswerWhileTheMainThreadAsks) {
  BridgeCalls calls;
  constexpr std::uint32_t kPerThread = 2000;
  std::vector<std::vector<ipc::Responder>> responders(4);
  for (std::uint32_t t = 0; t < responders.size(); ++t) {
    for (std::uint32_t i = 0; i < kPerThread; ++i)
      responders[t].push_back(calls.track({"main", t, i}, ipc::Responder()));
  }
  std::barrier start(static_cast<std::ptrdiff_t>(responders.size() + 1));
  std::vector<std::thread> workers;
  for (auto& batch : responders) {
    workers.emplace_back([&start, &batch] {
      start.arrive_and_wait();
      for (auto& responder : batch) responder.respond(ipc::answer_json(0));
    });
  }
  start.arrive_and_wait();
  std::size_t seen = 0;
  for (std::uint32_t i = 0; i < kPerThread; ++i) seen += calls.received({"main", 0, i}) ? 1 : 0;
  for (auto& worker : workers) worker.join();
  EXPECT_EQ(seen, kPerThread);  // running or answered: each one is known all along
  for (std::uint32_t t = 0; t < responders.size(); ++t)
    EXPECT_TRUE(calls.received({"main", t, kPerThread - 1}));
}

}  // namespace
}  // namespace orvel::bridge
