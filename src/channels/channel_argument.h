#pragma once

#include <cstdint>
#include <string_view>

#include "channels/channel.h"
#include "ipc/command.h"

namespace orvel::channels {

inline constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// The channel id of a channel value: "__CHANNEL__:" at the very start, then an optional '+' and
// decimal digits that fit 32 bits. Anything else fails, unwrapped, with
// "invalid channel value `{text}`, expected a string in the `__CHANNEL__:ID` format".
[[nodiscard]] support::Result<std::uint32_t> parse_channel_value(std::string_view text);

// Reads the channel argument under `key` (first as a string, with the usual wrapped argument
// failures for a missing key or another type, then as a channel value, whose failure is not
// wrapped) and opens a page channel to the calling document. A command that does not keep the
// channel lets go of it when it ends, and the page gets the end notice.
[[nodiscard]] Channel read_channel_argument(ipc::CommandContext& context, std::string_view key);

}  // namespace orvel::channels
