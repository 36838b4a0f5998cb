#include "ipc/decimal_id.h"

#include <algorithm>
#include <charconv>

#include "support/ascii.h"

namespace orvel::ipc {

std::optional<std::uint32_t> parse_decimal_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() ||
      !std::ranges::all_of(text, [](char c) { return support::is_ascii_digit(c); })) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  // Digits only: the one failure left is a value above the type's range.
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc{})
    return std::nullopt;
  return value;
}

}  // namespace orvel::ipc
