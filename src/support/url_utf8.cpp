/*
 * Converts between UTF-8 bytes and code points and replaces malformed input with U+FFFD.
 * decode_utf8 is a byte-at-a-time state machine. A lead byte sets how many continuation bytes
 * follow, and for E0, ED, F0 and F4 it narrows the range of the next byte. append_utf8 writes one
 * code point back out, and to_valid_utf8 chains the two.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include "support/url_detail.h"

namespace orvel::support::url_detail {

namespace {
constexpr char32_t kReplacement = 0xFFFD;
}

std::u32string decode_utf8(std::string_view input) {
  std::u32string out;
  out.reserve(input.size());
  char32_t code_point = 0;
  int needed = 0;
  int seen = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (needed == 0) {
      if (byte <= 0x7F) {
        out += byte;
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        needed = 1;
        code_point = byte & 0x1Fu;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        // After E0 the next byte must be A0 to BF, which refuses overlong three-byte forms. After
        // F0, 90 is the lower bound for the same reason.
        if (byte == 0xE0) lower = 0xA0;
        if (byte == 0xED) upper = 0x9F;  // no surrogates
        needed = 2;
        code_point = byte & 0x0Fu;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;
        if (byte == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
        needed = 3;
        code_point = byte & 0x07u;
      } else {
        out += kReplacement;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence ends here; this byte starts afresh.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += kReplacement;
      // Reprocesses this byte as a lead byte. For example, "\xE2A" yields U+FFFD and then 'A'.
      --i;
      continue;
    }
    // The narrowed bounds apply only to the first continuation byte.
    lower = 0x80;
    upper = 0xBF;
    code_point = (code_point << 6) | (byte & 0x3Fu);
    if (++seen == needed) {
      out += code_point;
      needed = seen = 0;
    }
  }
  // A sequence cut off at the end of the input yields a single replacement character.
  if (needed != 0) out += kReplacement;
  return out;
}

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&out](unsigned value) { out += static_cast<char>(value); };
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    // For example, U+00E9 becomes 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

std::string to_valid_utf8(std::string_view input) {
  // All-ASCII input is already valid UTF-8, so it is copied without decoding.
  if (std::all_of(input.begin(), input.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::string(input);
  }
  std::string out;
  out.reserve(input.size());
  for (const char32_t code_point : decode_utf8(input)) append_utf8(out, code_point);
  return out;
}

}  // namespace orvel::support::url_detail
