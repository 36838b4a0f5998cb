#include "bridge/bridge_calls.h"

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

namespace orvel::bridge {
namespace {

using namespace std::chrono_literals;
using Clock = BridgeCalls::Clock;

BridgeCalls::Deliver answering_into(std::optional<ipc::CommandAnswer>& answer) {
  return [&answer](const KeptAnswer& kept) { answer = answer_of(kept); };
}

// A message that repeats a call: whether the record took it, and what it got (filled in later
// when the call still runs).
struct Resend {
  bool taken = false;
  std::shared_ptr<std::optional<ipc::CommandAnswer>> answer =
      std::make_shared<std::optional<ipc::CommandAnswer>>();
};

Resend resend(BridgeCalls& calls, const CallKey& key, Clock::time_point now = Clock::now()) {
  Resend out;
  ipc::Responder responder([got = out.answer](ipc::CommandAnswer a) { *got = std::move(a); });
  out.taken = calls.answer_resend(key, responder, now);
  EXPECT_EQ(responder.pending(), !out.taken);  // spent exactly when taken
  return out;
}

const ipc::CommandAnswer kRefusal = ipc::answer_failure(std::string(kCallAlreadyReceived));

// The resend of a call the bridge received gets that call's own answer, whatever its kind; a call
// differs from it by any part of its key.
TEST(BridgeCalls, AResendGetsTheAnswerOfTheCallItRepeats) {
  for (const ipc::CommandAnswer& answer :
       {ipc::answer_json({{"a", 1}}), ipc::CommandAnswer{ipc::BytesAnswer{{0, 1, 255}}},
        ipc::answer_failure("no such file")}) {
    BridgeCalls calls;
    std::optional<ipc::CommandAnswer> delivered;
    ipc::Responder responder = calls.track({"main", 3, 7, 8}, answering_into(delivered));
    responder.respond(answer);
    EXPECT_EQ(delivered, answer);  // the bridge's own answer goes through
    const Resend again = resend(calls, {"main", 3, 7, 8});
    EXPECT_TRUE(again.taken);
    EXPECT_EQ(*again.answer, answer);
    for (const CallKey& other : {CallKey{"main", 3, 7, 9}, CallKey{"main", 3, 6, 8},
                                 CallKey{"main", 2, 7, 8}, CallKey{"other", 3, 7, 8}})
      EXPECT_FALSE(resend(calls, other).taken);
  }
}

TEST(BridgeCalls, AResendOfARunningCallGetsItsAnswerWhenItAnswers) {
  BridgeCalls calls;
  std::optional<ipc::CommandAnswer> delivered;
  ipc::Responder responder = calls.track({"main", 1, 2, 3}, answering_into(delivered));
  const Resend first = resend(calls, {"main", 1, 2, 3}, Clock::now() + 24h);  // any time later
  const Resend second = resend(calls, {"main", 1, 2, 3});
  EXPECT_TRUE(first.taken && second.taken);
  EXPECT_FALSE(*first.answer);
  responder.respond(ipc::answer_json(5));
  EXPECT_EQ(delivered, ipc::answer_json(5));
  EXPECT_EQ(*first.answer, ipc::answer_json(5));
  EXPECT_EQ(*second.answer, ipc::answer_json(5));
}

// A call whose responder was dropped unanswered has no answer to give: its resend is refused, never
// run; a minute after its answer a call is forgotten, its answer with it.
TEST(BridgeCalls, ADroppedCallIsRefusedAndAnAnsweredOneForgottenAfterAMinute) {
  BridgeCalls calls;
  {
    ipc::Responder dropped = calls.track({"main", 0, 1, 2}, {});
    const Resend waiting = resend(calls, {"main", 0, 1, 2});
    ASSERT_TRUE(waiting.taken);
    dropped = ipc::Responder();
    EXPECT_EQ(*waiting.answer, kRefusal);
  }
  EXPECT_EQ(*resend(calls, {"main", 0, 1, 2}).answer, kRefusal);

  ipc::Responder answered = calls.track({"main", 0, 3, 4}, {});
  answered.respond(ipc::answer_json(1));
  const Clock::time_point now = Clock::now();
  EXPECT_EQ(*resend(calls, {"main", 0, 3, 4}, now + BridgeCalls::kKeptAfterAnswer - 1s).answer,
            ipc::answer_json(1));
  EXPECT_FALSE(resend(calls, {"main", 0, 3, 4}, now + BridgeCalls::kKeptAfterAnswer + 1s).taken);
  // Forgetting lets the memory go.
  calls.answered({"none", 0, 0, 0}, std::nullopt, now + BridgeCalls::kKeptAfterAnswer + 1s);
  EXPECT_EQ(calls.answer_bytes(), 0u);
}

// Large answers: the newest are kept within the bound, older ones give way; their calls are still
// known, so their resends are refused rather than run.
TEST(BridgeCalls, KeptAnswersStayWithinTheirMemoryAndTheOldestGiveWay) {
  BridgeCalls calls;
  const std::size_t quarter = BridgeCalls::kAnswerBytesKept / 4;
  for (std::uint32_t id = 0; id < 6; ++id) {
    ipc::Responder responder = calls.track({"main", 0, id, id}, {});
    responder.respond(ipc::BytesAnswer{ipc::Bytes(quarter - 1024, std::uint8_t(id))});
    EXPECT_LE(calls.answer_bytes(), BridgeCalls::kAnswerBytesKept);
  }
  for (std::uint32_t id = 0; id < 2; ++id)
    EXPECT_EQ(*resend(calls, {"main", 0, id, id}).answer, kRefusal) << id;
  for (std::uint32_t id = 2; id < 6; ++id) {
    const auto got = *resend(calls, {"main", 0, id, id}).answer;
    ASSERT_TRUE(got && std::holds_alternative<ipc::BytesAnswer>(*got)) << id;
    EXPECT_EQ(std::get<ipc::BytesAnswer>(*got).bytes, ipc::Bytes(quarter - 1024, std::uint8_t(id)));
  }
  // An answer larger than the whole bound is never kept.
  ipc::Responder huge = calls.track({"main", 0, 9, 9}, {});
  huge.respond(ipc::BytesAnswer{ipc::Bytes(BridgeCalls::kAnswerBytesKept + 1)});
  EXPECT_EQ(*resend(calls, {"main", 0, 9, 9}).answer, kRefusal);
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

// Calls answer on workers while the main thread resends them: each resend gets its call's answer,
// whether it came before or after the answer.
TEST(BridgeCalls, WorkersAnswerWhileTheMainThreadResends) {
  BridgeCalls calls;
  constexpr std::uint32_t kPerThread = 2000;
  std::vector<std::vector<ipc::Responder>> responders(4);
  for (std::uint32_t t = 0; t < responders.size(); ++t) {
    for (std::uint32_t i = 0; i < kPerThread; ++i)
      responders[t].push_back(calls.track({"main", t, i, t}, {}));
  }
  std::barrier start(static_cast<std::ptrdiff_t>(responders.size() + 1));
  std::vector<std::thread> workers;
  for (std::uint32_t t = 0; t < responders.size(); ++t) {
    workers.emplace_back([&start, &responders, t] {
      start.arrive_and_wait();
      std::uint32_t i = 0;
      for (auto& responder : responders[t])
        responder.respond(ipc::answer_json(t * kPerThread + i++));
    });
  }
  start.arrive_and_wait();
  std::vector<Resend> resends;
  for (std::uint32_t i = 0; i < kPerThread; ++i)
    resends.push_back(resend(calls, {"main", 1, i, 1}));
  for (auto& worker : workers) worker.join();
  for (std::uint32_t i = 0; i < kPerThread; ++i) {
    ASSERT_TRUE(resends[i].taken);
    EXPECT_EQ(*resends[i].answer, ipc::answer_json(kPerThread + i));
  }
}

}  // namespace
}  // namespace orvel::bridge
