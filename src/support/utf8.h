#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The one UTF-8 decoder for everything that comes from outside (paths, origins, headers, JSON,
// patterns). Well-formed means what the Unicode standard's table of well-formed byte sequences
// allows: no overlong forms, no surrogates, nothing above U+10FFFF, no stray or missing
// continuation bytes. Where a caller replaces rather than refuses, each maximal subpart of an
// ill-formed sequence becomes one U+FFFD, as the standard recommends and the Encoding Standard
// requires.
namespace orvel::support {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding at a position of a text.
struct Utf8Step {
  // The code point, or U+FFFD when `well_formed` is false.
  char32_t code_point = 0;
  // Bytes taken: the whole sequence, or the maximal subpart that reads as one U+FFFD (at least
  // one byte).
  std::size_t length = 0;
  bool well_formed = false;
};

// Decodes the sequence that starts at `text[at]`; `at` must lie inside the text.
[[nodiscard]] Utf8Step decode_utf8_at(std::string_view text, std::size_t at);

[[nodiscard]] bool is_valid_utf8(std::string_view text);

// Strict: the code points, or none for a text that is not well-formed.
[[nodiscard]] std::optional<std::u32string> decode_utf8_strict(std::string_view text);

// Replacing: every maximal subpart of an ill-formed sequence reads as one U+FFFD.
[[nodiscard]] std::u32string decode_utf8_replacing(std::string_view text);

// `text` unchanged when it is valid UTF-8, else with each maximal subpart replaced by U+FFFD.
[[nodiscard]] std::string to_valid_utf8(std::string_view text);

// Appends the UTF-8 form of one code point (a scalar value).
void append_utf8(std::string& out, char32_t code_point);
[[nodiscard]] std::string encode_utf8(std::u32string_view text);

// UTF-16 code units as UTF-8; an unpaired surrogate becomes U+FFFD, U+0000 stays.
[[nodiscard]] std::string utf8_from_utf16(std::span<const std::uint16_t> units);

// The length of a valid UTF-8 text in UTF-16 code units (two for a code point above U+FFFF).
[[nodiscard]] std::size_t utf16_length(std::string_view text);

}  // namespace orvel::support
