/*
 * Turns a channel argument into its 32-bit id. The value is first read as a string through
 * Arguments, then checked for the prefix and decimal digits. A bad value ends the command with its
 * own unwrapped failure.
 */
#include "ipc/channel_argument.h"

#include <charconv>

namespace orvel::ipc {

support::Result<std::uint32_t> parse_channel_value(std::string_view text) {
  const auto refuse = [&] {
    return support::Result<std::uint32_t>(support::make_error(
        "invalid channel value `" + std::string(text) + "`, expected a string in the `" +
        std::string(kChannelPrefix) + "ID` format"));
  };
  if (!text.starts_with(kChannelPrefix)) return refuse();
  std::string_view digits = text.substr(kChannelPrefix.size());
  // At most one '+' is dropped, so "__CHANNEL__:++7" keeps a '+' and fails the digit check below.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return refuse();
  for (const char c : digits) {
    if (c < '0' || c > '9') return refuse();
  }
  std::uint32_t id = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // With digits only, from_chars fails just on overflow, so "4294967296" is refused and
  // "4294967295" gives the largest id.
  if (error != std::errc{} || end != digits.data() + digits.size()) return refuse();
  return id;
}

std::uint32_t read_channel_argument(const Arguments& args, std::string_view key) {
  const auto text = args.required<std::string>(key);
  auto id = parse_channel_value(text);
  if (!id) throw CommandFailure(id.error().message);
  return id.value();
}

}  // namespace orvel::ipc
