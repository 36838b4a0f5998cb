#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/command_request.h"
#include "support/result.h"

namespace orvel::sets::fs {

// One JSON value as a byte: a whole number from 0 to 255. Anything else fails with the JSON
// reader's words ("invalid value: integer `256`, expected u8"), never wrapped round or skipped.
[[nodiscard]] support::Result<std::uint8_t> byte_value(const nlohmann::json& value);

// The "data" argument of write: a JSON array of byte values.
struct ByteArray {
  std::vector<std::uint8_t> bytes;

  static support::Result<ByteArray> from_argument(const nlohmann::json& value);
};

// The bytes a write_file call brings, all checked before any file is touched: a raw body as it
// stands (a view of the payload), or a JSON array of byte values (kept in `storage`). Any other
// body fails with "unexpected invoke body", an array with an element that is no byte value with
// "unexpected invoke body: element {index}: {reason}".
[[nodiscard]] support::Result<std::span<const std::uint8_t>> write_file_body(
    const ipc::Payload& payload, std::vector<std::uint8_t>& storage);

}  // namespace orvel::sets::fs
