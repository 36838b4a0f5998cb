/*
 * Implements the locale-free ASCII helpers byte by byte. Case folding and comparison go through
 * ascii_lower, and the class tests check each byte against fixed ranges.
 */
#include "support/ascii.h"

#include <algorithm>

namespace orvel::support {

std::string to_ascii_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) { return ascii_lower(c); });
  return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Comparing the two ranges also compares their lengths, so "ab" and "abc" differ.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view start) {
  // The size check comes first so that substr never shortens start's match; "Content-Type" starts
  // with "content-".
  return text.size() >= start.size() &&
         equal_ignoring_ascii_case(text.substr(0, start.size()), start);
}

std::string lower_case_for_ascii_words(std::string_view text) {
  constexpr std::string_view kKelvinSign = "\xE2\x84\xAA";  // U+212A
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Tested at each byte, so the sign is found wherever it begins in the text.
    if (text.substr(i).starts_with(kKelvinSign)) {
      out += 'k';
      // Steps past two of the sign's three bytes; the loop's ++i takes the third, so
      // "\xE2\x84\xAA" becomes a single "k".
      i += kKelvinSign.size() - 1;
      continue;
    }
    out += ascii_lower(text[i]);
  }
  return out;
}

bool is_visible_ascii(std::string_view text) {
  // Bytes are read as unsigned, so every byte from 0x80 up fails the range test.
  return std::ranges::all_of(text,
                             [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

bool is_http_token(std::string_view text) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  // The empty text is refused first, since all_of alone would accept it.
  return !text.empty() && std::ranges::all_of(text, [kSymbols](char c) {
    return is_ascii_alpha(static_cast<unsigned char>(c)) ||
           is_ascii_digit(static_cast<unsigned char>(c)) ||
           kSymbols.find(c) != std::string_view::npos;
  });
}

std::string printable_ascii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Each byte is replaced on its own, so a multi-byte UTF-8 character shows as several '?'.
  for (const unsigned char c : text) out += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace orvel::support
