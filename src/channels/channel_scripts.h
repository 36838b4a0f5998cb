#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "channels/channel_message.h"

// The scripts that carry channel messages to the page's callback. A page channel numbers its
// messages (`index`); a callback channel passes the bare value.
namespace orvel::channels {

// Smaller messages travel inside the script; these sizes and larger go through the channel-data
// queue and the page's fetch.
inline constexpr std::size_t kInlineJsonLimit = 8192;  // bytes of JSON text
inline constexpr std::size_t kInlineRawLimit = 1024;   // raw bytes

inline constexpr std::string_view kChannelIdHeader = "Wevra-Channel-Id";

[[nodiscard]] bool travels_inline(const ChannelMessage& message);

// "window.__WEVRA_INTERNALS__.runCallback(<callback>, <argument>)".
[[nodiscard]] std::string callback_script(std::uint32_t callback, std::string_view argument);

// "[0,10,255]"; "[]" for no bytes.
[[nodiscard]] std::string byte_array_text(std::span<const std::uint8_t> bytes);

// The argument that carries an inline message. With an index: "{ message: <value>, index: <i> }";
// without: the value alone. JSON text goes in as a literal of the same value (unchanged but for
// "__proto__" member names, support/script_json); bytes as "new Uint8Array([...]).buffer".
[[nodiscard]] std::string inline_argument(const ChannelMessage& message,
                                          std::optional<std::uint64_t> index);

// The end notice's argument: "{ end: true, index: <sends> }".
[[nodiscard]] std::string end_argument(std::uint64_t sends);

// Fetches the message waiting under `data_id` over the bridge, then runs the callback with it
// (with an index: as "{ message: response, index: <i> }"). A failed fetch goes to the console.
[[nodiscard]] std::string fetch_script(std::uint32_t data_id, std::uint32_t callback,
                                       std::optional<std::uint64_t> index);

}  // namespace orvel::channels
