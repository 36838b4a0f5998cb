#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/unique_function.h"

namespace orvel::ipc {

using Bytes = std::vector<std::uint8_t>;

// Success with a JSON text (written by the command surface, sent as it stands).
struct JsonAnswer {
  std::string text;
  friend bool operator==(const JsonAnswer&, const JsonAnswer&) = default;
};
// Success with raw bytes.
struct BytesAnswer {
  Bytes bytes;
  friend bool operator==(const BytesAnswer&, const BytesAnswer&) = default;
};
// A refusal or failure: a JSON value, in this system always a string with the message.
struct FailureAnswer {
  nlohmann::json value;
  friend bool operator==(const FailureAnswer&, const FailureAnswer&) = default;
};

// The one outcome of one command call.
using CommandAnswer = std::variant<JsonAnswer, BytesAnswer, FailureAnswer>;

[[nodiscard]] inline CommandAnswer answer_json(const nlohmann::json& value) {
  return JsonAnswer{value.dump()};
}
[[nodiscard]] inline CommandAnswer answer_failure(std::string message) {
  return FailureAnswer{nlohmann::json(std::move(message))};
}

// The one-shot receiver of a call's answer. Calling it consumes it. May be called on any thread.
// Dropped unanswered, it sends nothing (the bridge's rule for a call it must not answer), unless it
// has a drop answer: a command's responder answers that failure, so that every call that reaches a
// command gets exactly one answer. It can be moved, not copied: the call has one owner.
class Responder {
 public:
  using Deliver = support::UniqueFunction<void(CommandAnswer)>;

  Responder() = default;
  explicit Responder(Deliver deliver, std::string drop_failure = {})
      : deliver_(std::move(deliver)), drop_failure_(std::move(drop_failure)) {}
  Responder(Responder&& other) noexcept
      : deliver_(std::exchange(other.deliver_, nullptr)),
        drop_failure_(std::move(other.drop_failure_)) {}
  Responder& operator=(Responder&& other) noexcept {
    if (this != &other) {
      drop();
      deliver_ = std::exchange(other.deliver_, nullptr);
      drop_failure_ = std::move(other.drop_failure_);
    }
    return *this;
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() { drop(); }

  [[nodiscard]] bool pending() const { return static_cast<bool>(deliver_); }
  void respond(CommandAnswer answer) {
    if (auto deliver = std::exchange(deliver_, nullptr)) deliver(std::move(answer));
  }
  // From now on, dropped unanswered it answers the failure `message` (none: it sends nothing).
  // Gives the drop answer it had.
  std::string answer_when_dropped(std::string message) {
    return std::exchange(drop_failure_, std::move(message));
  }

 private:
  void drop() noexcept {
    if (!deliver_ || drop_failure_.empty()) return;
    try {
      respond(FailureAnswer{nlohmann::json(drop_failure_)});
    } catch (...) {
      // Nothing can be answered any more.
    }
  }

  Deliver deliver_;
  std::string drop_failure_;
};

// Answers through `responder` with what `make()` gives; a failure it throws is the answer instead,
// with the exception's text (a command's `CommandFailure` included). `make` gives std::nullopt
// when it answered itself or handed the responder on, whose holder then answers. Every way of
// answering a call goes through here: the command runner, the main thread's tasks and the
// completions that answer later.
template <class F>
void answer_from(Responder& responder, F&& make) {
  std::optional<CommandAnswer> answer;
  try {
    answer = make();
  } catch (const std::exception& error) {
    answer = answer_failure(error.what());
  } catch (...) {
    answer = answer_failure("the command's answer could not be made");
  }
  if (answer) responder.respond(std::move(*answer));
}

}  // namespace orvel::ipc
