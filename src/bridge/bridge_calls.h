#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <variant>
#include <vector>

#include "bridge/expiry_timer.h"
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
// The answer again, as a command answer (raw bytes copied).
[[nodiscard]] ipc::CommandAnswer answer_of(const KeptAnswer& kept);

// The calls that reached the shell over the bridge scheme with the right invoke key: each while it
// runs, and for a while after it has answered. A page resends a call as a message when its bridge
// request fails, even when the request had reached the shell (a navigation that does not commit
// cancels it, the page aborts it): the shell cannot tell from its side whether the engine handed
// the answer to the page, so the answer is kept, and the resend gets it instead of running the call
// a second time. Any thread.
//
// Bounds, each held in every structure of the record (measured with orvel_record_memory_bench):
// - at most `kAnsweredKept` answered calls, the newest; calls still running are all remembered. A
//   small answered call takes 315 bytes of heap: 19.7 MiB at the bound, however many calls came;
// - an answered call is forgotten `kKeptAfterAnswer` after it answered, by a timer of the record's
//   own, whether or not other calls come;
// - the kept answers count `kAnswerBytesKept` at most, the newest; each is held once, however many
//   resends get it (they are handed the kept answer itself, raw bytes by reference: 64 resends of a
//   16 MiB answer hold 16 MiB). A resend waiting for its call gets the answer whatever its size.
class BridgeCalls {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an answered call is remembered, with its answer: a page resends at once, when its
  // request fails.
  static constexpr Clock::duration kKeptAfterAnswer = std::chrono::seconds(60);
  // At most this many answered calls are remembered, the newest (calls still running are all kept).
  static constexpr std::size_t kAnsweredKept = 65536;
  // The answers kept for a resend take at most this much memory in all, the newest; a call whose
  // answer has gone is still remembered, and its resend refused. A larger answer still reaches the
  // resends that wait for it, and is then let go.
  static constexpr std::size_t kAnswerBytesKept = std::size_t{64} << 20;

  // Bounds other than the constants above are for tests: a short time for the timer, a small count
  // and memory that a fuzzer crosses at every turn.
  struct Bounds {
    Clock::duration kept_after_answer = kKeptAfterAnswer;
    std::size_t answered_kept = kAnsweredKept;
    std::size_t answer_bytes_kept = kAnswerBytesKept;
  };
  BridgeCalls();
  explicit BridgeCalls(Bounds bounds);
  BridgeCalls(const BridgeCalls&) = delete;
  BridgeCalls& operator=(const BridgeCalls&) = delete;

  // Sends a call's answer on its way, as it is kept: the bridge's own response, or a resend's.
  using Deliver = support::UniqueFunction<void(const KeptAnswer&)>;

  // The call `key` reached the shell over the bridge: gives the responder the call answers
  // through, which keeps the answer for a resend and hands it to `deliver` (dropped unanswered, it
  // remembers that there is no answer and lets `deliver` go uncalled).
  [[nodiscard]] ipc::Responder track(CallKey key, Deliver deliver);

  // A message repeats the call `key`. Gives false, leaving `resend` as it is, when the bridge has
  // not received that call (or no longer remembers it): the message is a call of its own.
  // Otherwise the call is not run again and `resend` is taken: it gets the call's answer, now when
  // it is kept or when the call answers if it still runs, or the refusal `kCallAlreadyReceived`
  // when the answer is no longer kept (or there was none).
  [[nodiscard]] bool answer_resend(const CallKey& key, Deliver& resend,
                                   Clock::time_point now = Clock::now());

  // A call that `track` gave a responder for has answered (`answer`, none when its responder was
  // dropped unanswered): the resends waiting for it get it, whatever its size.
  void answered(const CallKey& key, std::optional<KeptAnswer> answer,
                Clock::time_point now = Clock::now());

  // Forgets the calls answered `kKeptAfterAnswer` or more before `now`; gives when the next one is
  // due. The record's timer runs it; tests may too.
  std::optional<Clock::time_point> forget_expired(Clock::time_point now);

  // The memory the kept answers are counted for.
  [[nodiscard]] std::size_t answer_bytes() const;
  // What each structure of the record holds.
  struct Size {
    std::size_t calls = 0;     // calls remembered, running or answered
    std::size_t answered = 0;  // answered calls in the order of forgetting
    std::size_t kept = 0;      // answers kept
    std::size_t waiting = 0;   // resends waiting for a running call
  };
  [[nodiscard]] Size size() const;

 private:
  // Calls in the order they answered, oldest first: each at most once.
  using Order = std::list<const CallKey*>;
  struct Entry {
    int running = 0;                             // requests of this key still under way
    Clock::time_point answered{};                // when the last of them answered
    std::shared_ptr<const KeptAnswer> answer;    // the last answer, kept for a resend
    std::size_t answer_bytes = 0;                // what `answer` counts for
    std::vector<Deliver> resends;                // resends that wait for the call to answer
    std::optional<Order::iterator> answered_at;  // in `answered_`, once nothing of it runs
    std::optional<Order::iterator> kept_at;      // in `kept_`, while `answer` is kept
  };
  struct Hash {
    std::size_t operator()(const CallKey& key) const {
      std::size_t hash = std::hash<std::string>()(key.webview_label);
      for (const std::uint64_t part :
           {std::uint64_t{key.document}, std::uint64_t{key.callback} << 32 | key.error})
        hash = (hash ^ std::hash<std::uint64_t>()(part)) * 0x9E3779B97F4A7C15u;
      return hash;
    }
  };
  // Its nodes stay where they are: the orders point at their keys.
  using Calls = std::unordered_map<CallKey, Entry, Hash>;
  void unlink(Entry& entry) ORVEL_REQUIRES(mutex_);
  void drop_answer(Entry& entry) ORVEL_REQUIRES(mutex_);
  void forget(Calls::iterator it) ORVEL_REQUIRES(mutex_);
  std::optional<Clock::time_point> forget_expired_locked(Clock::time_point now)
      ORVEL_REQUIRES(mutex_);

  const Bounds bounds_;
  mutable support::Mutex mutex_;
  Calls calls_ ORVEL_GUARDED_BY(mutex_);
  Order answered_ ORVEL_GUARDED_BY(mutex_);  // answered calls that nothing runs of any more
  Order kept_ ORVEL_GUARDED_BY(mutex_);      // those of them whose answers are kept
  std::size_t answer_bytes_ ORVEL_GUARDED_BY(mutex_) = 0;
  std::size_t waiting_ ORVEL_GUARDED_BY(mutex_) = 0;
  ExpiryTimer timer_;  // last: it ends, and stops calling in, before the rest goes
};

// The answer to a message that repeats a call the bridge already received, once its answer is no
// longer kept.
inline constexpr std::string_view kCallAlreadyReceived =
    "the call was already received over the bridge and is not run again";

}  // namespace orvel::bridge
