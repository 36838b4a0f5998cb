#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "ipc/command_request.h"
#include "support/strict_json.h"

// The message fallback: once a document's bridge request has failed, it posts each further call as
// one JSON text through `window.ipc.postMessage`, and the answers come back as scripts.
namespace orvel::bridge {

// The request options a fallback message may carry ("options").
struct FallbackOptions {
  ipc::Headers headers;                      // "headers": handed to the command as its headers
  bool custom_protocol_ipc_blocked = false;  // "customProtocolIpcBlocked": how answers travel
};

// One call posted as a message: a JSON object with the members "cmd", "callback", "error",
// "payload", "options" (optional, null for the defaults) and "__WEVRA_INVOKE_KEY__", or the same
// six values as an array in that order.
struct FallbackMessage {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  nlohmann::json payload;
  FallbackOptions options;
  std::string invoke_key;
};

// Reads a posted text as one fallback message. Syntax faults are the strict JSON reader's; member
// and type faults ("missing field `{}`", "duplicate field `{}`", "invalid length {}, expected
// struct Message with 6 elements", "invalid type: ...", "invalid value: ...", "invalid header `{}`
// `{}`") are reported where a typed reader stops: after the offending value, at a repeated key, or
// at the end of the message for a missing member.
using FallbackReadResult = std::variant<FallbackMessage, support::JsonError>;
[[nodiscard]] FallbackReadResult read_fallback_message(std::string_view text);

// The call a fallback message makes: its body is the payload (always JSON), its headers are only
// those of "options"."headers", and its origin is that of the document that posted it (none when
// opaque).
[[nodiscard]] ipc::CommandRequest command_request_of(FallbackMessage message,
                                                     std::optional<support::Url> origin);

}  // namespace orvel::bridge
