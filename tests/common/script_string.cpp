#include "common/script_string.h"

#include <algorithm>
#include <array>

#include "support/utf8.h"

namespace orvel::tests {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// `count` hexadecimal digits at `script[at]`, or none.
std::optional<char32_t> hex_value(std::string_view script, std::size_t at, std::size_t count) {
  if (count == 0 || at + count > script.size()) return std::nullopt;
  char32_t value = 0;
  for (const char c : script.substr(at, count)) {
    if (!is_hex_digit(c)) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
  }
  return value;
}

// The bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequence_length(char lead) {
  const auto byte = static_cast<unsigned char>(lead);
  if (byte >= 0xf0) return 4;
  if (byte >= 0xe0) return 3;
  if (byte >= 0xc0) return 2;
  return 1;
}

constexpr std::string_view kLineSeparator = "\xe2\x80\xa8";
constexpr std::string_view kParagraphSeparator = "\xe2\x80\xa9";

// What the literal stands for, as UTF-16 code units turn into UTF-8: a high surrogate waits for
// its low one.
class ScriptText {
 public:
  [[nodiscard]] bool unit(char32_t value) {
    const bool high = value >= 0xd800 && value <= 0xdbff;
    const bool low = value >= 0xdc00 && value <= 0xdfff;
    if (high_) {
      if (!low) return false;
      support::append_utf8(text_, 0x10000 + ((*high_ - 0xd800) << 10) + (value - 0xdc00));
      high_.reset();
      return true;
    }
    if (low) return false;
    if (high) {
      high_ = value;
    } else {
      support::append_utf8(text_, value);
    }
    return true;
  }
  [[nodiscard]] bool code_point(char32_t value) {
    if (value <= 0xffff) return unit(value);
    if (high_) return false;
    support::append_utf8(text_, value);
    return true;
  }
  [[nodiscard]] bool bytes(std::string_view raw) {
    if (high_) return false;
    text_ += raw;
    return true;
  }
  [[nodiscard]] std::optional<std::string> finish() && {
    if (high_) return std::nullopt;
    return std::move(text_);
  }

 private:
  std::string text_;
  std::optional<char32_t> high_;
};

// The escapes of one character and the code units they stand for.
constexpr std::string_view kEscapeLetters = "'\"\\bfnrtv";
constexpr std::array<char32_t, 9> kEscapeUnits{'\'', '"', '\\', 0x08, 0x0c, 0x0a, 0x0d, 0x09, 0x0b};

std::optional<std::size_t> next_if(bool kept, std::size_t next) {
  return kept ? std::optional(next) : std::nullopt;
}

// "\u{...}" after its brace at `script[at]`: any number of digits, leading zeros included, up to
// U+10FFFF.
std::optional<std::size_t> read_code_point(std::string_view script, std::size_t at,
                                           ScriptText& text) {
  const auto close = script.find('}', at);
  if (close == std::string_view::npos || close == at) return std::nullopt;
  const std::string_view digits = script.substr(at, close - at);
  const std::size_t zeros = std::min(digits.find_first_not_of('0'), digits.size());
  if (digits.size() - zeros > 6) return std::nullopt;
  const auto value = zeros == digits.size() ? std::optional<char32_t>(0)
                                            : hex_value(script, at + zeros, digits.size() - zeros);
  if (!value || *value > 0x10ffff) return std::nullopt;
  return next_if(text.code_point(*value), close + 1);
}

// The escape whose backslash is just before `script[at]`, into `text`: the index after it.
std::optional<std::size_t> read_escape(std::string_view script, std::size_t at, ScriptText& text) {
  if (at >= script.size()) return std::nullopt;
  const char e = script[at];
  const std::size_t next = at + 1;
  if (const auto letter = kEscapeLetters.find(e); letter != std::string_view::npos) {
    return next_if(text.unit(kEscapeUnits[letter]), next);
  }
  if (e == '0') {
    // "\0" before a digit is a legacy octal escape, which strict code refuses.
    if (next < script.size() && script[next] >= '0' && script[next] <= '9') return std::nullopt;
    return next_if(text.unit(0), next);
  }
  if (e >= '1' && e <= '9') return std::nullopt;  // legacy octal, "\8" and "\9"
  if (e == 'x' || e == 'u') {
    if (e == 'u' && next < script.size() && script[next] == '{') {
      return read_code_point(script, next + 1, text);
    }
    const std::size_t count = e == 'x' ? 2 : 4;
    const auto value = hex_value(script, next, count);
    if (!value) return std::nullopt;
    return next_if(text.unit(*value), next + count);
  }
  // A line continuation stands for nothing; "\r\n" is one line terminator.
  if (e == '\n') return next;
  if (e == '\r') return next < script.size() && script[next] == '\n' ? next + 1 : next;
  const std::string_view rest = script.substr(at);
  if (rest.starts_with(kLineSeparator) || rest.starts_with(kParagraphSeparator)) return at + 3;
  // Any other character stands for itself.
  const std::size_t length = std::min(sequence_length(e), rest.size());
  return next_if(text.bytes(rest.substr(0, length)), at + length);
}

}  // namespace

std::optional<ScriptString> read_script_string(std::string_view script, std::size_t at) {
  if (at >= script.size() || script[at] != '\'') return std::nullopt;
  ScriptText text;
  std::size_t i = at + 1;
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\'') {
      auto done = std::move(text).finish();
      if (!done) return std::nullopt;
      return ScriptString{std::move(*done), i + 1};
    }
    if (c == '\n' || c == '\r') return std::nullopt;  // ends the line; U+2028 and U+2029 do not
    if (c == '\\') {
      const auto next = read_escape(script, i + 1, text);
      if (!next) return std::nullopt;
      i = *next;
      continue;
    }
    const std::size_t length = std::min(sequence_length(c), script.size() - i);
    if (!text.bytes(script.substr(i, length))) return std::nullopt;
    i += length;
  }
  return std::nullopt;
}

}  // namespace orvel::tests
