// The record of bridge calls, driven by calls that start, answer, are dropped and are resent, in
// any order, against a model: a resend is taken exactly for a call the record received; it gets
// that call's own answer (at once, or when the running call answers) or the refusal, never another
// call's answer; it never waits past the end of its call; the kept answers stay within their bound;
// the record remembers exactly the running calls and the newest answered ones, at most its count
// bound (a small one here, so that the calls cross it at every turn), in every structure.

#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/bridge_calls.h"
#include "fuzz_support.h"

namespace {

using orvel::bridge::BridgeCalls;
using orvel::bridge::CallKey;
using orvel::ipc::CommandAnswer;
using orvel::ipc::Responder;

// A short form of an answer that tells answers apart without keeping large ones.
std::string form_of(const CommandAnswer& answer) {
  if (const auto* json = std::get_if<orvel::ipc::JsonAnswer>(&answer)) return "json " + json->text;
  if (const auto* bytes = std::get_if<orvel::ipc::BytesAnswer>(&answer))
    return "bytes " + std::to_string(bytes->bytes.size()) + " " +
           std::to_string(bytes->bytes.empty() ? 0 : bytes->bytes.front());
  return "failure " + std::get<orvel::ipc::FailureAnswer>(answer).value.dump();
}

const std::string kRefusal =
    form_of(orvel::ipc::answer_failure(std::string(orvel::bridge::kCallAlreadyReceived)));

using Slot = std::shared_ptr<std::optional<std::string>>;

BridgeCalls::Deliver into(const Slot& slot) {
  return [slot](const orvel::bridge::KeptAnswer& answer) {
    orvel::fuzz::check(!*slot, "a resend answered twice");
    *slot = form_of(orvel::bridge::answer_of(answer));
  };
}

CallKey key_of(std::uint8_t k) {
  return {(k & 1) ? "main" : "other", static_cast<orvel::ipc::DocumentNumber>((k >> 1) & 1),
          static_cast<std::uint32_t>((k >> 2) & 1), static_cast<std::uint32_t>((k >> 3) & 1)};
}

struct Call {
  std::vector<Responder> running;
  bool received = false;
  std::optional<std::string> last;  // the last answer's form, none when the last one was dropped
  std::vector<Slot> waiting;        // resends taken while it ran
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kCount = 3;         // of the 16 keys
  constexpr std::size_t kBytes = 64 << 10;  // three answers of the largest size do not fit
  BridgeCalls calls({.answered_kept = kCount, .answer_bytes_kept = kBytes});
  std::map<std::uint8_t, Call> model;
  int counter = 0;
  const auto ended = [&](Call& call, const std::optional<std::string>& answer) {
    call.last = answer;
    for (const Slot& slot : call.waiting)
      orvel::fuzz::check(*slot == (answer ? *answer : kRefusal),
                         "a waiting resend got another answer", slot->value_or("nothing"));
    call.waiting.clear();
  };
  // The keys of the answered calls that nothing runs of any more, oldest first.
  std::list<std::uint8_t> answered;
  const auto finished = [&](std::uint8_t k) {
    answered.push_back(k);
    if (answered.size() > kCount) {
      model[answered.front()].received = false;  // forgotten
      answered.pop_front();
    }
  };
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    const std::uint8_t op = data[i] % 5;
    const std::uint8_t k = data[i + 1] % 16;
    Call& call = model[k];
    if (op == 0) {
      if (call.running.empty()) std::erase(answered, k);  // it runs again
      call.running.push_back(calls.track(key_of(k), {}));
      call.received = true;
    } else if ((op == 1 || op == 2) && !call.running.empty()) {
      Responder responder = std::move(call.running.back());
      call.running.pop_back();
      if (op == 2) {
        responder = Responder();  // dropped unanswered
        ended(call, std::nullopt);
      } else {
        const int n = ++counter;
        const CommandAnswer answer =
            data[i + 1] >= 128  ? CommandAnswer(orvel::ipc::BytesAnswer{orvel::ipc::Bytes(
                                      std::size_t(data[i + 1] % 4) * (std::size_t{24} << 10) + 1,
                                      static_cast<std::uint8_t>(n))})
            : data[i + 1] >= 64 ? orvel::ipc::answer_failure("failed " + std::to_string(n))
                                : orvel::ipc::answer_json(n);
        responder.respond(answer);
        ended(call, form_of(answer));
      }
      if (call.running.empty()) finished(k);
    } else if (op == 3) {
      const auto slot = std::make_shared<std::optional<std::string>>();
      BridgeCalls::Deliver resend = into(slot);
      const bool taken = calls.answer_resend(key_of(k), resend);
      orvel::fuzz::check(taken == call.received, "a resend taken for a call never received");
      orvel::fuzz::check(static_cast<bool>(resend) != taken, "a taken resend was kept");
      if (taken && !call.running.empty()) {
        orvel::fuzz::check(!*slot, "a resend answered before its call");
        call.waiting.push_back(slot);
      } else if (taken) {
        orvel::fuzz::check(*slot == kRefusal || (call.last && *slot == *call.last),
                           "a resend got an answer that is not its call's", slot->value_or("none"));
      }
    }
    orvel::fuzz::check(calls.answer_bytes() <= kBytes, "the kept answers outgrew their bound");
    std::size_t received = 0, running = 0, waiting = 0;
    for (const auto& [key, modelled] : model) {
      received += modelled.received;
      running += !modelled.running.empty();
      waiting += modelled.waiting.size();
    }
    const BridgeCalls::Size held = calls.size();
    orvel::fuzz::check(held.answered <= kCount && held.answered == answered.size(),
                       "the record holds more answered calls than it keeps");
    orvel::fuzz::check(held.calls == received,
                       "the record holds a call it forgot or lost one it received");
    orvel::fuzz::check(held.kept <= held.answered && held.answered + running == held.calls,
                       "the record's orders do not hold its calls once each");
    orvel::fuzz::check(held.waiting == waiting, "the record holds resends nobody waits for");
  }
  for (auto& [k, call] : model) {
    while (!call.running.empty()) call.running.pop_back();  // dropped
    if (!call.waiting.empty()) ended(call, std::nullopt);
  }
  return 0;
}
