/*
 * Turns a command's channel argument into an open page channel: the text must carry the channel
 * prefix and a decimal id, and only after both checks pass is the channel opened to the calling
 * document.
 */
#include "channels/channel_argument.h"

#include "ipc/decimal_id.h"

namespace orvel::channels {

support::Result<std::uint32_t> parse_channel_value(std::string_view text) {
  if (text.starts_with(kChannelPrefix)) {
    // A prefix followed by a bad id falls through to the same error as a missing prefix;
    // "__CHANNEL__:7" gives 7.
    if (const auto id = ipc::parse_decimal_id(text.substr(kChannelPrefix.size()))) return *id;
  }
  return support::make_error("invalid channel value `" + std::string(text) +
                             "`, expected a string in the `" + std::string(kChannelPrefix) +
                             "ID` format");
}

Channel read_channel_argument(ipc::CommandContext& context, std::string_view key) {
  const auto text = context.args().required<std::string>(key);
  auto id = parse_channel_value(text);
  if (!id) throw ipc::CommandFailure(id.error().message);
  return open_page_channel(channel_services(context.services()), id.value(),
                           context.calling_document());
}

}  // namespace orvel::channels
