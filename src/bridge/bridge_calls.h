#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "ipc/answer.h"
#include "ipc/documents.h"
#include "support/mutex.h"
#include "support/unique_function.h"

namespace orvel::bridge {

// One call of one document, as the page numbers it: both of its identifiers (the page picks them at
// random, so one alone may repeat).
struct CallKey {
  std::string webview_label;
  ipc::DocumentNumber document = 0;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  friend auto operator<=>(const CallKey&, const CallKey&) = default;
};

// Raw bytes of an answer, shared by the response that carries them and the record that keeps them.
struct SharedBytes {
  std::shared_ptr<const ipc::Bytes> bytes;
};
// An answer as the record keeps it: raw bytes are shared, never copied.
using KeptAnswer = std::variant<ipc::JsonAnswer, SharedBytes, ipc::FailureAnswer>;
[[nodiscard]] KeptAnswer kept_answer(ipc::CommandAnswer answer);
// The answer again, for a resend (raw bytes copied).
[[nodiscard]] ipc::CommandAnswer answer_of(const KeptAnswer& kept);

// The calls that reached the shell over the bridge scheme with the right invoke key: each while it
// runs, and for a while after it has answered. A page resends a call as a message when its bridge
// request fails, even when the request had reached the shell (a navigation that does not commit
// cancels it, the page aborts it): the shell cannot tell from its side whether the engine handed
// the answer to the page, so the answer is kept, and the resend gets it instead of running the call
// a second time. Any thread.
class BridgeCalls {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an answered call is remembered, with its answer: a page resends at once, when its
  // request fails.
  static constexpr Clock::duration kKeptAfterAnswer = std::chrono::seconds(60);
  // At most this many answered calls are remembered, the newest (calls still running are all kept).
  static constexpr std::size_t kAnsweredKept = 65536;
  // The answers kept for a resend take at most this much memory in all, the newest; a call whose
  // answer has gone is still remembered, and its resend refused.
  static constexpr std::size_t kAnswerBytesKept = std::size_t{64} << 20;

  BridgeCalls() = default;
  BridgeCalls(const BridgeCalls&) = delete;
  BridgeCalls& operator=(const BridgeCalls&) = delete;

  // Sends a tracked call's answer on its way, as it is kept.
  using Deliver = support::UniqueFunction<void(const KeptAnswer&)>;

  // The call `key` reached the shell over the bridge: gives the responder the call answers
  // through, which keeps the answer for a resend and hands it to `deliver` (dropped unanswered, it
  // remembers that there is no answer and lets `deliver` go uncalled).
  [[nodiscard]] ipc::Responder track(CallKey key, Deliver deliver);

  // A message repeats the call `key`. Gives false, leaving `responder` as it is, when the bridge
  // has not received that call (or no longer remembers it): the message is a call of its own.
  // Otherwise the call is not run again and `responder` is spent: it gets the call's answer, now
  // when it is kept or when the call answers if it still runs, or the refusal
  // `kCallAlreadyReceived` when the answer is no longer kept (or there was none).
  [[nodiscard]] bool answer_resend(const CallKey& key, ipc::Responder& responder,
                                   Clock::time_point now = Clock::now());

  // A call that `track` gave a responder for has answered (`answer`, none when its responder was
  // dropped unanswered): the resends waiting for it get it.
  void answered(const CallKey& key, std::optional<KeptAnswer> answer,
                Clock::time_point now = Clock::now());

  // The memory the kept answers are counted for.
  [[nodiscard]] std::size_t answer_bytes() const;

 private:
  struct Entry {
    int running = 0;                      // requests of this key still under way
    Clock::time_point answered{};         // when the last of them answered
    std::optional<KeptAnswer> answer;     // the last answer, kept for a resend
    std::size_t answer_bytes = 0;         // what `answer` counts for
    std::vector<ipc::Responder> resends;  // resends that wait for the call to answer
  };
  void forget_old(Clock::time_point now) ORVEL_REQUIRES(mutex_);
  void drop_answer(Entry& entry) ORVEL_REQUIRES(mutex_);

  mutable support::Mutex mutex_;
  std::map<CallKey, Entry> calls_ ORVEL_GUARDED_BY(mutex_);
  // Answered calls in the order they answered, for forgetting; a key may stand here more than once.
  std::deque<std::pair<Clock::time_point, CallKey>> answered_ ORVEL_GUARDED_BY(mutex_);
  // The calls whose answers are kept, in the same order, for letting the oldest answers go.
  std::deque<std::pair<Clock::time_point, CallKey>> kept_ ORVEL_GUARDED_BY(mutex_);
  std::size_t answer_bytes_ ORVEL_GUARDED_BY(mutex_) = 0;
};

// The answer to a message that repeats a call the bridge already received, once its answer is no
// longer kept.
inline constexpr std::string_view kCallAlreadyReceived =
    "the call was already received over the bridge and is not run again";

}  // namespace orvel::bridge
