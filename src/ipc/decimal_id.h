#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvel::ipc {

// An identifier written in decimal, as the bridge's headers and channel values carry it: at most
// one leading '+', then digits only (leading zeros allowed), at most 4294967295. Nothing is
// trimmed; anything else, the empty text included, is nullopt.
[[nodiscard]] std::optional<std::uint32_t> parse_decimal_id(std::string_view text);

}  // namespace orvel::ipc
