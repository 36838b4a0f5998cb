#include "bridge/bridge_calls.h"

#include <gtest/gtest.h>

#include <vector>

#include "bridge/record_resends.h"

// The count bound of the answer record, apart from the tests of what threads share: a million
// calls are one loop on one thread, which the ThreadSanitizer run would only slow down.
namespace orvel::bridge {
namespace {

using namespace record_test;

// A page that makes a million small calls in a minute: no structure of the record holds more than
// the newest answered calls (the answers' bytes never come near their bound, so only the count
// holds it). A call made again and again stays one entry.
TEST(BridgeCalls, AMillionSmallAnswersStayWithinTheCountInEveryStructure) {
  BridgeCalls calls;
  constexpr std::uint32_t kCalls = 1'000'000;
  for (std::uint32_t id = 0; id < kCalls; ++id) {
    calls.track({"main", 0, id, 0}, {}).respond(ipc::answer_json(id));
    if (id % 100'000 == 0) expect_within(calls.size(), BridgeCalls::kAnsweredKept);
  }
  const BridgeCalls::Size size = calls.size();
  expect_within(size, BridgeCalls::kAnsweredKept);
  EXPECT_EQ(size.answered, BridgeCalls::kAnsweredKept);
  EXPECT_EQ(size.kept, BridgeCalls::kAnsweredKept);
  EXPECT_FALSE(resend(calls, {"main", 0, kCalls - BridgeCalls::kAnsweredKept - 1, 0}).taken);
  EXPECT_EQ(*resend(calls, {"main", 0, kCalls - BridgeCalls::kAnsweredKept, 0}).answer,
            ipc::answer_json(kCalls - BridgeCalls::kAnsweredKept));

  BridgeCalls again;
  std::vector<ipc::Responder> running;  // one request of the key stays under way for a while
  running.push_back(again.track({"main", 0, 7, 7}, {}));
  for (int i = 0; i < 1000; ++i) {
    again.track({"main", 0, 7, 7}, {}).respond(ipc::answer_json(i));
    expect_within(again.size(), 0, 1);
  }
  running.clear();  // dropped: nothing is kept, the call is still known
  expect_within(again.size(), 1);
  EXPECT_EQ(again.size().kept, 0u);
  EXPECT_EQ(*resend(again, {"main", 0, 7, 7}).answer, kRefusal);
  again.track({"main", 0, 7, 7}, {}).respond(ipc::answer_json(5));
  expect_within(again.size(), 1);
  EXPECT_EQ(*resend(again, {"main", 0, 7, 7}).answer, ipc::answer_json(5));
}

// A page that makes calls without end keeps the newest answered ones only.
TEST(BridgeCalls, AtMostTheNewestAnsweredCallsAreKept) {
  BridgeCalls calls;
  const Clock::time_point now = Clock::now();
  for (std::uint32_t id = 0; id <= BridgeCalls::kAnsweredKept; ++id) {
    auto responder = calls.track({"main", 0, id, 0}, {});
    responder.respond(ipc::answer_json(id));
  }
  EXPECT_FALSE(resend(calls, {"main", 0, 0, 0}, now).taken);
  EXPECT_EQ(*resend(calls, {"main", 0, 1, 0}).answer, ipc::answer_json(1));
  EXPECT_EQ(*resend(calls, {"main", 0, BridgeCalls::kAnsweredKept, 0}).answer,
            ipc::answer_json(BridgeCalls::kAnsweredKept));
}

}  // namespace
}  // namespace orvel::bridge
