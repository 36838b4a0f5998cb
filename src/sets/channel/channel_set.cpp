#include "sets/channel/channel_set.h"

#include "channels/channel_data_queue.h"
#include "channels/channel_scripts.h"
#include "ipc/decimal_id.h"

namespace orvel::sets::channel {

std::optional<ipc::CommandAnswer> fetch(ipc::CommandContext& context) {
  // A value that is not all digits (after one '+') fails here, so no other check of its bytes is
  // needed. The request body is not read.
  const std::string* header = context.headers().first(channels::kChannelIdHeader);
  const auto id = header ? ipc::parse_decimal_id(*header) : std::nullopt;
  if (!id) return ipc::answer_failure("missing channel id header");
  // Only the document the message was sent to takes it; to any other caller it does not exist.
  auto message =
      context.services().get<channels::ChannelDataQueue>().take(*id, context.calling_document());
  if (!message) return ipc::answer_failure("data not found");
  if (auto* json = std::get_if<channels::JsonText>(&*message))
    return ipc::JsonAnswer{std::move(json->text)};
  if (auto* bytes = std::get_if<ipc::Bytes>(&*message)) return ipc::BytesAnswer{std::move(*bytes)};
  // Bytes shared with the answer record: the answer is a copy, which the record counts in turn.
  const auto raw = channels::raw_bytes(*message);
  return ipc::BytesAnswer{ipc::Bytes(raw.begin(), raw.end())};
}

ipc::ServiceSet channel_set() {
  ipc::ServiceSet set{.name = std::string(kChannelSetName), .commands = {}};
  set.commands["fetch"] = {ipc::Execution::sync, &fetch};
  return set;
}

}  // namespace orvel::sets::channel
