#pragma once

// Pieces of the URL parser shared between its source files. Not for use outside url*.cpp and
// their tests.

#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"
#include "support/url.h"

namespace orvel::support::url_detail {

// 0-15 for a hex digit of either case, -1 otherwise.
[[nodiscard]] int hex_digit_value(char c);

[[nodiscard]] bool in_percent_encode_set(unsigned char byte, PercentEncodeSet set);
void append_percent_encoded(std::string& out, unsigned char byte, PercentEncodeSet set);

// The host parser: the serialised host, or the reason it is not one.
[[nodiscard]] Result<std::string> parse_host(std::string_view input, bool is_opaque);

// Domain to ASCII with beStrict false, for a percent-decoded domain (UTF-8 bytes).
[[nodiscard]] Result<std::string> domain_to_ascii(std::string_view domain);

// RFC 3492 Punycode without the "xn--" prefix; none on overflow or malformed input.
[[nodiscard]] std::optional<std::string> punycode_encode(std::u32string_view input);
[[nodiscard]] std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace orvel::support::url_detail
