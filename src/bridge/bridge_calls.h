#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "ipc/answer.h"
#include "ipc/documents.h"
#include "support/mutex.h"

namespace orvel::bridge {

// One call of one document, as the page numbers it: its callback identifier.
struct CallKey {
  std::string webview_label;
  ipc::DocumentNumber document = 0;
  std::uint32_t callback = 0;
  friend auto operator<=>(const CallKey&, const CallKey&) = default;
};

// The calls that reached the shell over the bridge scheme: each while it runs, and for a while
// after it has answered. A page resends a call as a message when its bridge request fails, even
// when the request had reached the shell (a navigation cancels it, its answer cannot be read); such
// a message names a call that is here, and is refused rather than run a second time. Any thread.
class BridgeCalls {
 public:
  using Clock = std::chrono::steady_clock;
  // How long an answered call is remembered: a page resends at once, when its request fails.
  static constexpr Clock::duration kKeptAfterAnswer = std::chrono::seconds(60);
  // At most this many answered calls are remembered, the newest (calls still running are all kept).
  static constexpr std::size_t kAnsweredKept = 65536;

  BridgeCalls() = default;
  BridgeCalls(const BridgeCalls&) = delete;
  BridgeCalls& operator=(const BridgeCalls&) = delete;

  // The call `key` reached the shell over the bridge and will answer through `responder`: gives the
  // responder to answer through instead, which remembers when the call has answered (or was dropped
  // unanswered).
  [[nodiscard]] ipc::Responder track(CallKey key, ipc::Responder responder);
  // Whether `key` reached the shell over the bridge (still running, or answered recently).
  [[nodiscard]] bool received(const CallKey& key, Clock::time_point now = Clock::now()) const;

  // A call that `track` gave a responder for has answered, or its responder was dropped.
  void answered(const CallKey& key, Clock::time_point now = Clock::now());

 private:
  struct Entry {
    int running = 0;               // requests of this key still under way
    Clock::time_point answered{};  // when the last of them answered
  };
  void forget_old(Clock::time_point now) ORVEL_REQUIRES(mutex_);

  mutable support::Mutex mutex_;
  std::map<CallKey, Entry> calls_ ORVEL_GUARDED_BY(mutex_);
  // Answered calls in the order they answered, for forgetting; a key may stand here more than once.
  std::deque<std::pair<Clock::time_point, CallKey>> answered_ ORVEL_GUARDED_BY(mutex_);
};

}  // namespace orvel::bridge
