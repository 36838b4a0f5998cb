#pragma once

#include <string>
#include <string_view>

// Text helpers for input from outside, where only the ASCII meaning of a byte may decide
// anything: letter case as protocols and file systems fold it, and the character classes of
// HTTP header values. None of them depends on the locale.
namespace orvel::support {

[[nodiscard]] constexpr bool is_ascii_alpha(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

[[nodiscard]] constexpr bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}

// The lower case of an ASCII letter; every other character as it is.
[[nodiscard]] constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
[[nodiscard]] constexpr char32_t ascii_lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}
[[nodiscard]] constexpr char32_t ascii_upper(char32_t c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

[[nodiscard]] std::string to_ascii_lower(std::string_view text);
[[nodiscard]] bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);
[[nodiscard]] bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view start);

// The lower case of a text as far as it can matter when the result is compared with ASCII
// words: the ASCII letters, and KELVIN SIGN (U+212A), the only other character whose Unicode
// lower case is ASCII ("k"). Everything else stays as it is, and so matches no ASCII word.
[[nodiscard]] std::string lower_case_for_ascii_words(std::string_view text);

// Every byte printable ASCII (0x20-0x7E) or a tab; the empty text too. What an HTTP header value
// must be to be read as text.
[[nodiscard]] bool is_visible_ascii(std::string_view text);

// An HTTP token: one or more of the letters, digits and "!#$%&'*+-.^_`|~".
[[nodiscard]] bool is_http_token(std::string_view text);

// The text with every byte outside printable ASCII shown as '?', so that it cannot break a line
// of a log.
[[nodiscard]] std::string printable_ascii(std::string_view text);

}  // namespace orvel::support
