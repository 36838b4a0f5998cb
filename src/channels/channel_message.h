#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "ipc/answer.h"

namespace orvel::channels {

// One JSON value already written out as text; it travels as it stands.
struct JsonText {
  std::string text;
  friend bool operator==(const JsonText&, const JsonText&) = default;
};

// Raw bytes that someone else keeps too (an answer kept for a resend): the message holds them by
// reference, never a copy.
using SharedBytes = std::shared_ptr<const ipc::Bytes>;

// What one channel message carries: JSON text or raw bytes, its own or shared.
using ChannelMessage = std::variant<JsonText, ipc::Bytes, SharedBytes>;

// The raw bytes of a message that carries some (shared ones are never null).
[[nodiscard]] inline std::span<const std::uint8_t> raw_bytes(const ChannelMessage& message) {
  if (const auto* shared = std::get_if<SharedBytes>(&message)) return **shared;
  return std::get<ipc::Bytes>(message);
}

[[nodiscard]] inline ChannelMessage json_message(const nlohmann::json& value) {
  return JsonText{value.dump()};
}

}  // namespace orvel::channels
