#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel::support {

// `input` unchanged when it is valid UTF-8, else with each maximal invalid sequence replaced by
// U+FFFD, as the Encoding Standard decodes it.
[[nodiscard]] std::string to_valid_utf8(std::string_view input);

// Strict UTF-8 decoding: none for overlong forms, surrogates, values above U+10FFFF and truncated
// or stray bytes.
[[nodiscard]] std::optional<std::u32string> decode_utf8_strict(std::string_view text);

// Appends the UTF-8 form of one code point.
void append_utf8(std::string& out, char32_t code_point);
[[nodiscard]] std::string encode_utf8(std::u32string_view text);

}  // namespace orvel::support
