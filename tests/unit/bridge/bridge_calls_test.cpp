#include "bridge/bridge_calls.h"

#include <gtest/gtest.h>

#include <barrier>
#include <memory>
#include <thread>
#include <vector>

#include "bridge/record_resends.h"

namespace orvel::bridge {
namespace {

using namespace std::chrono_literals;
using namespace record_test;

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
  EXPECT_EQ(calls.forget_expired(now + BridgeCalls::kKeptAfterAnswer + 1s), std::nullopt);
  EXPECT_EQ(calls.answer_bytes(), 0u);
  EXPECT_EQ(calls.size().calls, 0u);
}

// The record forgets an answered call when its time is up, to the nanosecond, and says when the
// next one is due.
TEST(BridgeCalls, AnAnsweredCallIsForgottenWhenItsTimeIsUp) {
  BridgeCalls calls;
  const Clock::time_point before = Clock::now();
  calls.track({"main", 0, 1, 1}, {}).respond(ipc::answer_json(1));
  const Clock::time_point after = Clock::now();
  calls.track({"main", 0, 2, 2}, {}).respond(ipc::answer_json(2));
  const auto due = calls.forget_expired(before + BridgeCalls::kKeptAfterAnswer - 1ns);
  ASSERT_TRUE(due);
  EXPECT_GE(*due, before + BridgeCalls::kKeptAfterAnswer);
  EXPECT_LE(*due, after + BridgeCalls::kKeptAfterAnswer);
  EXPECT_EQ(calls.size().calls, 2u);
  const auto next = calls.forget_expired(*due);
  EXPECT_EQ(calls.size().calls, 1u);  // the first one only
  EXPECT_FALSE(resend(calls, {"main", 0, 1, 1}, *due - 1s).taken);
  ASSERT_TRUE(next);
  EXPECT_GE(*next, *due);
  EXPECT_EQ(calls.forget_expired(*next), std::nullopt);
  EXPECT_EQ(calls.size().calls, 0u);
  EXPECT_EQ(calls.answer_bytes(), 0u);
}

// Nothing else happens after an answer: the record's own timer lets it go once its time is up (a
// short time here, for the test).
TEST(BridgeCalls, AnAnswerGoesWhenItsTimeIsUpThoughNoOtherCallComes) {
  constexpr auto kKept = 200ms;
  BridgeCalls calls({.kept_after_answer = kKept});
  const Clock::time_point start = Clock::now();
  calls.track({"main", 0, 1, 1}, {}).respond(ipc::BytesAnswer{ipc::Bytes(1 << 20, 1)});
  EXPECT_EQ(calls.size().kept, 1u);
  while (calls.size().calls != 0 && Clock::now() - start < 10s) std::this_thread::sleep_for(5ms);
  const auto took = Clock::now() - start;
  EXPECT_EQ(calls.size().calls, 0u);
  EXPECT_EQ(calls.answer_bytes(), 0u);
  EXPECT_GE(took, kKept);
  EXPECT_LT(took, kKept + 2s);
  // A later answer starts the timer again.
  calls.track({"main", 0, 2, 2}, {}).respond(ipc::answer_json(2));
  const Clock::time_point again = Clock::now();
  while (calls.size().calls != 0 && Clock::now() - again < 10s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(calls.size().calls, 0u);
  EXPECT_LT(Clock::now() - again, kKept + 2s);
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

// A resend that waits for its call gets the answer whatever its size: an answer larger than the
// whole bound reaches it before it is let go, and answers that push each other out of the bound
// reach theirs all the same. Only a resend that comes later finds the answer gone.
TEST(BridgeCalls, AResendWaitingForItsCallGetsTheAnswerWhateverItsSize) {
  struct Case {
    std::size_t size;  // of each answer
    std::uint32_t calls;
    std::uint32_t kept;  // the newest answers still kept after all answered
  };
  const std::size_t bound = BridgeCalls::kAnswerBytesKept;
  for (const Case& c :
       {Case{bound + 1, 1, 0}, Case{bound / 4 - 1024, 20, 4}, Case{bound / 2, 3, 1}}) {
    SCOPED_TRACE(c.size);
    BridgeCalls calls;
    std::vector<ipc::Responder> running;
    std::vector<std::pair<std::size_t, int>> got(c.calls, {0, -1});  // size, first byte
    for (std::uint32_t id = 0; id < c.calls; ++id) {
      running.push_back(calls.track({"main", 0, id, id}, {}));
      BridgeCalls::Deliver deliver = [&got, id](const KeptAnswer& a) {
        if (const auto* bytes = std::get_if<SharedBytes>(&a))
          got[id] = {bytes->bytes->size(), bytes->bytes->front()};
      };
      ASSERT_TRUE(calls.answer_resend({"main", 0, id, id}, deliver));
    }
    for (std::uint32_t id = 0; id < c.calls; ++id) {
      running[id].respond(ipc::BytesAnswer{ipc::Bytes(c.size, std::uint8_t(id + 1))});
      EXPECT_EQ(got[id], std::make_pair(c.size, int(id + 1))) << id;
      EXPECT_LE(calls.answer_bytes(), bound);
    }
    EXPECT_EQ(calls.size().kept, c.kept);
    for (std::uint32_t id = 0; id < c.calls - c.kept; ++id)
      EXPECT_EQ(*resend(calls, {"main", 0, id, id}).answer, kRefusal) << id;
  }
}

// However many resends get one answer, before or after it came, they get the one buffer the
// record keeps, counted once: 64 resends of a 16 MiB answer hold 16 MiB, not 1 GiB.
TEST(BridgeCalls, ResendsShareTheKeptAnswer) {
  BridgeCalls calls;
  const ipc::Bytes* delivered = nullptr;
  ipc::Responder responder = calls.track({"main", 0, 1, 1}, [&delivered](const KeptAnswer& a) {
    delivered = std::get<SharedBytes>(a).bytes.get();
  });
  std::vector<HeldResend> resends;
  for (int i = 0; i < 64; ++i) resends.push_back(held_resend(calls, {"main", 0, 1, 1}));
  EXPECT_EQ(calls.size().waiting, 64u);
  responder.respond(ipc::BytesAnswer{ipc::Bytes(std::size_t{16} << 20, 3)});
  EXPECT_EQ(calls.size().waiting, 0u);
  for (int i = 0; i < 64; ++i) resends.push_back(held_resend(calls, {"main", 0, 1, 1}));
  ASSERT_NE(delivered, nullptr);
  for (const HeldResend& held : resends) {
    ASSERT_TRUE(held.taken);
    EXPECT_EQ(buffer_of(*held.answer), delivered);
  }
  EXPECT_EQ(calls.answer_bytes(), (std::size_t{16} << 20) + 256 + 4);
  // A kept JSON answer is one text that every resend reads where the bridge's own answer read it.
  std::vector<const char*> read;
  const auto reading = [&read]() -> BridgeCalls::Deliver {
    return
        [&read](const KeptAnswer& a) { read.push_back(std::get<ipc::JsonAnswer>(a).text.data()); };
  };
  ipc::Responder json = calls.track({"main", 0, 2, 2}, reading());
  BridgeCalls::Deliver waiting = reading(), later = reading();
  ASSERT_TRUE(calls.answer_resend({"main", 0, 2, 2}, waiting));
  json.respond(ipc::JsonAnswer{std::string(1 << 20, '1')});
  ASSERT_TRUE(calls.answer_resend({"main", 0, 2, 2}, later));
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[1], read[0]);
  EXPECT_EQ(read[2], read[0]);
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
