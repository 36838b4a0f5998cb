#include "bridge/bridge_calls.h"

#include <utility>

namespace orvel::bridge {
namespace {

// What a kept answer is counted for: its bytes, and a share for its record.
constexpr std::size_t kRecordBytes = 256;

std::size_t bytes_of(const KeptAnswer& answer, const CallKey& key) {
  std::size_t size = kRecordBytes + key.webview_label.size();
  if (const auto* json = std::get_if<ipc::JsonAnswer>(&answer)) return size + json->text.size();
  if (const auto* bytes = std::get_if<SharedBytes>(&answer)) return size + bytes->bytes->size();
  const auto& value = std::get<ipc::FailureAnswer>(answer).value;
  return size +
         (value.is_string() ? value.get_ref<const std::string&>().size() : value.dump().size());
}

// One object, so that `kept ? *kept : refusal()` is a reference either way and never copies an
// answer.
const KeptAnswer& refusal() {
  static const KeptAnswer value =
      ipc::FailureAnswer{nlohmann::json(std::string(kCallAlreadyReceived))};
  return value;
}

// Carries a tracked call's answer to the record when it goes with the responder that carried it:
// the answer it saw, or none when the responder was dropped unanswered.
class Tracking {
 public:
  Tracking(BridgeCalls& calls, CallKey key) : calls_(&calls), key_(std::move(key)) {}
  Tracking(Tracking&& other) noexcept
      : calls_(std::exchange(other.calls_, nullptr)),
        key_(std::move(other.key_)),
        answer_(std::move(other.answer_)) {}
  Tracking& operator=(Tracking&&) = delete;
  ~Tracking() {
    if (calls_) calls_->answered(key_, std::move(answer_));
  }

  // The answer, whatever its size: the resends waiting for it get it before the record decides
  // whether to keep it.
  void keep(KeptAnswer answer) { answer_ = std::move(answer); }

 private:
  BridgeCalls* calls_;
  CallKey key_;
  std::optional<KeptAnswer> answer_;
};

}  // namespace

KeptAnswer kept_answer(ipc::CommandAnswer answer) {
  if (auto* json = std::get_if<ipc::JsonAnswer>(&answer)) return std::move(*json);
  if (auto* bytes = std::get_if<ipc::BytesAnswer>(&answer))
    return SharedBytes{std::make_shared<const ipc::Bytes>(std::move(bytes->bytes))};
  return std::get<ipc::FailureAnswer>(std::move(answer));
}

ipc::CommandAnswer answer_of(const KeptAnswer& kept) {
  if (const auto* json = std::get_if<ipc::JsonAnswer>(&kept)) return *json;
  if (const auto* bytes = std::get_if<SharedBytes>(&kept)) return ipc::BytesAnswer{*bytes->bytes};
  return std::get<ipc::FailureAnswer>(kept);
}

BridgeCalls::BridgeCalls() : BridgeCalls(Bounds{}) {}

BridgeCalls::BridgeCalls(Bounds bounds)
    : bounds_(bounds), timer_([this](Clock::time_point now) { return forget_expired(now); }) {}

ipc::Responder BridgeCalls::track(CallKey key, Deliver deliver) {
  {
    const support::MutexLock lock(mutex_);
    Entry& entry = calls_[key];
    // Running again: a resend now waits for the new answer, so the old one goes.
    if (entry.running++ == 0) unlink(entry);
  }
  return ipc::Responder([deliver = std::move(deliver), tracking = Tracking(*this, std::move(key))](
                            ipc::CommandAnswer answer) mutable {
    KeptAnswer kept = kept_answer(std::move(answer));
    if (deliver) deliver(kept);
    tracking.keep(std::move(kept));
  });
}

bool BridgeCalls::answer_resend(const CallKey& key, Deliver& resend, Clock::time_point now) {
  std::shared_ptr<const KeptAnswer> kept;
  {
    const support::MutexLock lock(mutex_);
    const auto it = calls_.find(key);
    if (it == calls_.end()) return false;
    Entry& entry = it->second;
    if (entry.running > 0) {
      entry.resends.push_back(std::move(resend));
      ++waiting_;
      return true;
    }
    // The timer may not have come round yet.
    if (now - entry.answered >= bounds_.kept_after_answer) return false;
    kept = entry.answer;
  }
  std::exchange(resend, nullptr)(kept ? *kept : refusal());
  return true;
}

void BridgeCalls::answered(const CallKey& key, std::optional<KeptAnswer> answer,
                           Clock::time_point now) {
  std::vector<Deliver> resends;
  const std::shared_ptr<const KeptAnswer> shared =
      answer ? std::make_shared<const KeptAnswer>(std::move(*answer)) : nullptr;
  bool first_answered = false;
  {
    const support::MutexLock lock(mutex_);
    const auto it = calls_.find(key);
    if (it == calls_.end()) return;
    Entry& entry = it->second;
    resends = std::exchange(entry.resends, {});
    waiting_ -= resends.size();
    if (--entry.running == 0) {
      entry.answered = now;
      first_answered = answered_.empty();
      entry.answered_at = answered_.insert(answered_.end(), &it->first);
      // An answer larger than the whole bound is not kept: it would push out every other.
      if (const std::size_t bytes = shared ? bytes_of(*shared, key) : 0;
          shared && bytes <= bounds_.answer_bytes_kept) {
        entry.answer = shared;
        entry.answer_bytes = bytes;
        answer_bytes_ += bytes;
        entry.kept_at = kept_.insert(kept_.end(), &it->first);
      }
      while (answer_bytes_ > bounds_.answer_bytes_kept)
        drop_answer(calls_.find(*kept_.front())->second);
      if (answered_.size() > bounds_.answered_kept) forget(calls_.find(*answered_.front()));
    }
  }
  if (first_answered) timer_.wake_at(now + bounds_.kept_after_answer);
  // Outside the lock: a resend's delivery may take its time, and may reach the record again.
  for (auto& resend : resends) resend(shared ? *shared : refusal());
}

std::optional<BridgeCalls::Clock::time_point> BridgeCalls::forget_expired(Clock::time_point now) {
  const support::MutexLock lock(mutex_);
  return forget_expired_locked(now);
}

std::optional<BridgeCalls::Clock::time_point> BridgeCalls::forget_expired_locked(
    Clock::time_point now) {
  while (!answered_.empty()) {
    const auto it = calls_.find(*answered_.front());
    const Clock::time_point due = it->second.answered + bounds_.kept_after_answer;
    if (now < due) return due;
    forget(it);
  }
  return std::nullopt;
}

std::size_t BridgeCalls::answer_bytes() const {
  const support::MutexLock lock(mutex_);
  return answer_bytes_;
}

BridgeCalls::Size BridgeCalls::size() const {
  const support::MutexLock lock(mutex_);
  return {.calls = calls_.size(),
          .answered = answered_.size(),
          .kept = kept_.size(),
          .waiting = waiting_};
}

void BridgeCalls::drop_answer(Entry& entry) {
  if (entry.kept_at) kept_.erase(*std::exchange(entry.kept_at, std::nullopt));
  answer_bytes_ -= entry.answer_bytes;
  entry.answer.reset();
  entry.answer_bytes = 0;
}

void BridgeCalls::unlink(Entry& entry) {
  drop_answer(entry);
  if (entry.answered_at) answered_.erase(*std::exchange(entry.answered_at, std::nullopt));
}

void BridgeCalls::forget(Calls::iterator it) {
  unlink(it->second);
  calls_.erase(it);
}

}  // namespace orvel::bridge
