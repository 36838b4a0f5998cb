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

ipc::CommandAnswer refusal() {
  return ipc::answer_failure(std::string(kCallAlreadyReceived));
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

  // The answer, unless it could never be kept.
  void keep(KeptAnswer answer) {
    if (bytes_of(answer, key_) <= BridgeCalls::kAnswerBytesKept) answer_ = std::move(answer);
  }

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

ipc::Responder BridgeCalls::track(CallKey key, Deliver deliver) {
  {
    const support::MutexLock lock(mutex_);
    ++calls_[key].running;
  }
  return ipc::Responder([deliver = std::move(deliver), tracking = Tracking(*this, std::move(key))](
                            ipc::CommandAnswer answer) mutable {
    KeptAnswer kept = kept_answer(std::move(answer));
    if (deliver) deliver(kept);
    tracking.keep(std::move(kept));
  });
}

bool BridgeCalls::answer_resend(const CallKey& key, ipc::Responder& responder,
                                Clock::time_point now) {
  std::optional<KeptAnswer> kept;
  {
    const support::MutexLock lock(mutex_);
    const auto it = calls_.find(key);
    if (it == calls_.end()) return false;
    Entry& entry = it->second;
    if (entry.running > 0) {
      entry.resends.push_back(std::move(responder));
      return true;
    }
    if (now - entry.answered > kKeptAfterAnswer) return false;
    kept = entry.answer;
  }
  responder.respond(kept ? answer_of(*kept) : refusal());
  return true;
}

void BridgeCalls::answered(const CallKey& key, std::optional<KeptAnswer> answer,
                           Clock::time_point now) {
  std::vector<ipc::Responder> resends;
  std::optional<KeptAnswer> for_resends;
  {
    const support::MutexLock lock(mutex_);
    if (const auto it = calls_.find(key); it != calls_.end()) {
      Entry& entry = it->second;
      --entry.running;
      entry.answered = now;
      answered_.emplace_back(now, key);
      resends = std::exchange(entry.resends, {});
      if (!resends.empty()) for_resends = answer;
      drop_answer(entry);
      if (answer) {
        entry.answer_bytes = bytes_of(*answer, key);
        entry.answer = std::move(answer);
        answer_bytes_ += entry.answer_bytes;
        kept_.emplace_back(now, key);
      }
    }
    forget_old(now);
  }
  for (auto& resend : resends) resend.respond(for_resends ? answer_of(*for_resends) : refusal());
}

std::size_t BridgeCalls::answer_bytes() const {
  const support::MutexLock lock(mutex_);
  return answer_bytes_;
}

void BridgeCalls::drop_answer(Entry& entry) {
  if (!entry.answer) return;
  answer_bytes_ -= entry.answer_bytes;
  entry.answer.reset();
  entry.answer_bytes = 0;
}

void BridgeCalls::forget_old(Clock::time_point now) {
  while (!kept_.empty() &&
         (now - kept_.front().first > kKeptAfterAnswer || answer_bytes_ > kAnswerBytesKept)) {
    const auto& [when, key] = kept_.front();
    if (const auto it = calls_.find(key); it != calls_.end() && it->second.answered == when)
      drop_answer(it->second);
    kept_.pop_front();
  }
  while (!answered_.empty() &&
         (now - answered_.front().first > kKeptAfterAnswer || answered_.size() > kAnsweredKept)) {
    const auto& [when, key] = answered_.front();
    // Only its last answer lets a key go, and only when nothing of it runs any more.
    if (const auto it = calls_.find(key);
        it != calls_.end() && it->second.running == 0 && it->second.answered == when) {
      drop_answer(it->second);
      calls_.erase(it);
    }
    answered_.pop_front();
  }
}

}  // namespace orvel::bridge
