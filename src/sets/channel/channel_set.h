#pragma once

#include <string_view>

#include "ipc/command.h"
#include "ipc/service_set.h"

namespace orvel::sets::channel {

inline constexpr std::string_view kChannelSetName = "__WEVRA_CHANNEL__";

// The page's fetch of a queued channel message: the data id in the "Wevra-Channel-Id" header
// (decimal, an optional '+', within 32 bits; anything else, a missing or empty header included, is
// "missing channel id header"); the message taken out of the queue, JSON text as a JSON answer and
// bytes as a raw answer; "data not found" when nothing waits under the id for the calling document
// (a message of another document or web view is left where it is).
[[nodiscard]] std::optional<ipc::CommandAnswer> fetch(ipc::CommandContext& context);

// The window shell's own set "__WEVRA_CHANNEL__" with its one command "fetch", which the access
// check lets through whatever is granted.
[[nodiscard]] ipc::ServiceSet channel_set();

}  // namespace orvel::sets::channel
