#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz_support.h"
#include "ipc/command.h"
#include "ipc/service_set.h"
#include "support/strict_json.h"

// What the targets that drive commands share: a call as the dispatcher hands it over, and the
// shapes its answers may take.
namespace orvel::fuzz {

// The input as the page's JSON arguments, read as the bridge reads a request body; none when it
// does not read.
inline std::optional<nlohmann::json> json_of(std::string_view text) {
  auto read = support::parse_json(text);
  if (!read) return std::nullopt;
  return std::move(read).value();
}

// Runs `command` of `set` on this thread with `payload`, then `settle` (the work the command left
// for the main loop), and gives the call's one answer, stopping the run when there is none.
inline ipc::CommandAnswer call_command(const ipc::ServiceSet& set, const std::string& command,
                                       ipc::Payload payload, const ipc::Services& services,
                                       std::shared_ptr<ipc::Caller> caller,
                                       ipc::Headers headers = {},
                                       const std::function<void()>& settle = {}) {
  auto answer = std::make_shared<std::optional<ipc::CommandAnswer>>();
  auto answers = std::make_shared<int>(0);
  {
    ipc::CommandContext context(command, set.name, std::move(payload), std::move(headers),
                                std::move(caller), services,
                                ipc::Responder([answer, answers](ipc::CommandAnswer given) {
                                  ++*answers;
                                  *answer = std::move(given);
                                }));
    ipc::run_command(set.commands.at(command), context);
  }
  if (settle) settle();
  check(*answers == 1, "a call gets exactly one answer", command);
  return std::move(**answer);
}

// The message of a failure answer; none for a success.
inline std::optional<std::string> failure_of(const ipc::CommandAnswer& answer) {
  const auto* failure = std::get_if<ipc::FailureAnswer>(&answer);
  if (!failure) return std::nullopt;
  check(failure->value.is_string(), "a failure is a message", failure->value.dump());
  return failure->value.get<std::string>();
}

// The key of an argument failure, "invalid args `{key}` for command `{command}`: {detail}" with
// a detail; none when `message` has another form.
inline std::optional<std::string> argument_failure_key(std::string_view message,
                                                       std::string_view command) {
  constexpr std::string_view kStart = "invalid args `";
  if (!message.starts_with(kStart)) return std::nullopt;
  message.remove_prefix(kStart.size());
  const std::size_t key_end = message.find('`');
  if (key_end == std::string_view::npos) return std::nullopt;
  const std::string key(message.substr(0, key_end));
  const std::string middle = "` for command `" + std::string(command) + "`: ";
  message.remove_prefix(key_end);
  if (!message.starts_with(middle) || message.size() == middle.size()) return std::nullopt;
  return key;
}

// A failure is an argument failure on one of `keys`, or one of the `others` texts.
inline void check_failure_form(std::string_view message, std::string_view command,
                               std::initializer_list<std::string_view> keys,
                               std::initializer_list<std::string_view> others = {}) {
  for (const std::string_view other : others) {
    if (message == other) return;
  }
  const auto key = argument_failure_key(message, command);
  bool known = false;
  for (const std::string_view candidate : keys) known = known || (key && *key == candidate);
  check(known, "a failure names an argument the command reads, or is a documented one", message);
}

}  // namespace orvel::fuzz
