#include "bridge/bridge_calls.h"

#include <utility>

namespace orvel::bridge {
namespace {

// Tells the calls that a call has answered when it goes, with the responder that carries it:
// answered, or dropped unanswered.
class AnsweredOnDestruction {
 public:
  AnsweredOnDestruction(BridgeCalls& calls, CallKey key) : calls_(&calls), key_(std::move(key)) {}
  AnsweredOnDestruction(AnsweredOnDestruction&& other) noexcept
      : calls_(std::exchange(other.calls_, nullptr)), key_(std::move(other.key_)) {}
  AnsweredOnDestruction& operator=(AnsweredOnDestruction&&) = delete;
  ~AnsweredOnDestruction() {
    if (calls_) calls_->answered(key_);
  }

 private:
  BridgeCalls* calls_;
  CallKey key_;
};

}  // namespace

ipc::Responder BridgeCalls::track(CallKey key, ipc::Responder responder) {
  {
    const support::MutexLock lock(mutex_);
    ++calls_[key].running;
  }
  return ipc::Responder(
      [inner = std::move(responder), mark = AnsweredOnDestruction(*this, std::move(key))](
          ipc::CommandAnswer answer) mutable { inner.respond(std::move(answer)); });
}

bool BridgeCalls::received(const CallKey& key, Clock::time_point now) const {
  const support::MutexLock lock(mutex_);
  const auto it = calls_.find(key);
  if (it == calls_.end()) return false;
  return it->second.running > 0 || now - it->second.answered <= kKeptAfterAnswer;
}

void BridgeCalls::answered(const CallKey& key, Clock::time_point now) {
  const support::MutexLock lock(mutex_);
  if (const auto it = calls_.find(key); it != calls_.end()) {
    --it->second.running;
    it->second.answered = now;
    answered_.emplace_back(now, key);
  }
  forget_old(now);
}

void BridgeCalls::forget_old(Clock::time_point now) {
  while (!answered_.empty() &&
         (now - answered_.front().first > kKeptAfterAnswer || answered_.size() > kAnsweredKept)) {
    const auto& [when, key] = answered_.front();
    // Only its last answer lets a key go, and only when nothing of it runs any more.
    if (const auto it = calls_.find(key);
        it != calls_.end() && it->second.running == 0 && it->second.answered == when)
      calls_.erase(it);
    answered_.pop_front();
  }
}

}  // namespace orvel::bridge
