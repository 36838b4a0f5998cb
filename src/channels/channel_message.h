#pragma once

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

// What one channel message carries: JSON text or raw bytes.
using ChannelMessage = std::variant<JsonText, ipc::Bytes>;

[[nodiscard]] inline ChannelMessage json_message(const nlohmann::json& value) {
  return JsonText{value.dump()};
}

}  // namespace orvel::channels
