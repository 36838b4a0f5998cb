#include "sets/shell/open_pattern.h"

#include <cstddef>
#include <cstdint>
#include <regex>

#include "sets/shell/word_characters.h"
#include "support/utf8.h"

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

std::string stand_in_text(std::string_view text) {
  std::string out;
  out.reserve(kDecidingWindow);
  std::size_t i = 0;
  while (i < text.size() && out.size() < kDecidingWindow) {
    // A byte sequence that is not UTF-8 stands for one character that is not a word character.
    const support::Utf8Step step = support::decode_utf8_at(text, i);
    i += step.length;
    const char32_t c = step.code_point;
    if (step.well_formed && c < 0x80 && c != U'\r') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(step.well_formed && is_word_character(c) ? kWordStandIn : kOtherStandIn);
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
