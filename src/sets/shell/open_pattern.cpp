#include "sets/shell/open_pattern.h"

#include <cstddef>
#include <cstdint>
#include <regex>

#include "sets/shell/word_characters.h"

namespace orvel::sets::shell {
namespace {

// std::regex knows only ASCII: its "\w" is [A-Za-z0-9_], and its "." also refuses a carriage
// return. So the expression runs on a stand-in text where every character that is neither plain
// ASCII nor a line feed becomes one of two ASCII characters with the same meaning to it: '_' for a
// word character, '#' for any other. Neither occurs in the expression itself.
constexpr char kWordStandIn = '_';
constexpr char kOtherStandIn = '#';
static_assert(kOpenPattern.find(kWordStandIn) == std::string_view::npos);
static_assert(kOpenPattern.find(kOtherStandIn) == std::string_view::npos);

// The expression decides on its longest literal ("https://", 8 characters), one word character and
// one more character; nothing after that can change the outcome. Reading a short window keeps the
// matcher, which recurses per character, away from long texts.
constexpr std::size_t kDecidingWindow = 16;
static_assert(kDecidingWindow >= std::string_view("https://").size() + 2);

// What decode() gives for a byte that starts no valid UTF-8 sequence; the byte is skipped alone.
constexpr char32_t kInvalid = 0xFFFFFFFF;

// The code point that starts at text[i]; advances i past it.
char32_t decode(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(text[at]); };
  const std::uint8_t lead = byte(i);
  // Sequence length, the lead's payload bits and the smallest value of that length.
  struct Form {
    std::size_t length;
    std::uint8_t payload_mask;
    char32_t minimum;
  };
  Form form{};
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    form = {2, 0x1F, 0x80};
  } else if ((lead & 0xF0) == 0xE0) {
    form = {3, 0x0F, 0x800};
  } else if ((lead & 0xF8) == 0xF0) {
    form = {4, 0x07, 0x10000};
  } else {
    ++i;
    return kInvalid;
  }
  if (i + form.length > text.size()) {
    ++i;
    return kInvalid;
  }
  char32_t value = lead & form.payload_mask;
  for (std::size_t k = 1; k < form.length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  if (value < form.minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++i;
    return kInvalid;
  }
  i += form.length;
  return value;
}

std::string stand_in_text(std::string_view text) {
  std::string out;
  out.reserve(kDecidingWindow);
  std::size_t i = 0;
  while (i < text.size() && out.size() < kDecidingWindow) {
    const char32_t c = decode(text, i);
    if (c < 0x80 && c != U'\r') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(c != kInvalid && is_word_character(c) ? kWordStandIn : kOtherStandIn);
    }
  }
  return out;
}

const std::regex& compiled_pattern() {
  // Compiled once, on first use, and shared read-only by every call.
  static const std::regex pattern(kOpenPattern.begin(), kOpenPattern.end(), std::regex::ECMAScript);
  return pattern;
}

}  // namespace

bool open_pattern_accepts(std::string_view text) {
  const std::string stand_in = stand_in_text(text);
  return std::regex_search(stand_in, compiled_pattern(), std::regex_constants::match_continuous);
}

std::string open_pattern_refusal() {
  return "Scoped command argument at position 0 was found, but failed regex validation " +
         std::string(kOpenPattern);
}

}  // namespace orvel::sets::shell
