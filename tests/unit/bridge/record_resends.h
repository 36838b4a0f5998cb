#pragma once

// What the tests of the answer record share: resends that note what they got, and the check of the
// record's structures.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "bridge/bridge_calls.h"

namespace orvel::bridge::record_test {

using Clock = BridgeCalls::Clock;

inline BridgeCalls::Deliver answering_into(std::optional<ipc::CommandAnswer>& answer) {
  return [&answer](const KeptAnswer& kept) { answer = answer_of(kept); };
}

// A message that repeats a call: whether the record took it, and what it got (filled in later
// when the call still runs).
struct Resend {
  bool taken = false;
  std::shared_ptr<std::optional<ipc::CommandAnswer>> answer =
      std::make_shared<std::optional<ipc::CommandAnswer>>();
};

inline Resend resend(BridgeCalls& calls, const CallKey& key, Clock::time_point now = Clock::now()) {
  Resend out;
  BridgeCalls::Deliver deliver = [got = out.answer](const KeptAnswer& a) {
    EXPECT_FALSE(*got) << "answered twice";
    *got = answer_of(a);
  };
  out.taken = calls.answer_resend(key, deliver, now);
  EXPECT_EQ(static_cast<bool>(deliver), !out.taken);  // taken exactly when it says so
  return out;
}

// A resend that keeps what it was handed, to tell whether resends share one buffer.
struct HeldResend {
  bool taken = false;
  std::shared_ptr<std::optional<KeptAnswer>> answer = std::make_shared<std::optional<KeptAnswer>>();
};

inline HeldResend held_resend(BridgeCalls& calls, const CallKey& key) {
  HeldResend out;
  BridgeCalls::Deliver deliver = [got = out.answer](const KeptAnswer& a) { *got = a; };
  out.taken = calls.answer_resend(key, deliver);
  return out;
}

inline const ipc::Bytes* buffer_of(const std::optional<KeptAnswer>& answer) {
  if (!answer) return nullptr;
  const auto* bytes = std::get_if<SharedBytes>(&*answer);
  return bytes ? bytes->bytes.get() : nullptr;
}

// Every structure of the record holds what `size` names at most.
inline void expect_within(const BridgeCalls::Size& size, std::size_t answered,
                          std::size_t running = 0) {
  EXPECT_LE(size.calls, answered + running);
  EXPECT_LE(size.answered, answered);
  EXPECT_LE(size.kept, size.answered);
  EXPECT_EQ(size.waiting, 0u);
}

inline const ipc::CommandAnswer kRefusal = ipc::answer_failure(std::string(kCallAlreadyReceived));

}  // namespace orvel::bridge::record_test
