#pragma once

#include <cstdint>
#include <string_view>

#include "ipc/arguments.h"

namespace orvel::ipc {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The channel id of a channel argument: "__CHANNEL__:" followed by an optional '+' and decimal
// digits that fit 32 bits. Anything else fails, unwrapped, with
// "invalid channel value `{text}`, expected a string in the `__CHANNEL__:ID` format".
[[nodiscard]] support::Result<std::uint32_t> parse_channel_value(std::string_view text);

// Reads the channel argument under `key`: first as a string (the usual wrapped argument failures
// for a missing key or another type), then as a channel value (its own failure, not wrapped).
[[nodiscard]] std::uint32_t read_channel_argument(const Arguments& args, std::string_view key);

}  // namespace orvel::ipc
