#include "common/script_string.h"

#include <algorithm>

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

}  // namespace

std::optional<ScriptString> read_script_string(std::string_view script, std::size_t at) {
  if (at >= script.size() || script[at] != '\'') return std::nullopt;
  ScriptText text;
  std::size_t i = at + 1;
  while (true) {
    if (i >= script.size()) return std::nullopt;
    const char c = script[i];
    if (c == '\'') {
      auto done = std::move(text).finish();
      if (!done) return std::nullopt;
      return ScriptString{std::move(*done), i + 1};
    }
    if (c == '\n' || c == '\r') return std::nullopt;  // ends the line; U+2028 and U+2029 do not
    if (c != '\\') {
      const std::size_t length = std::min(sequence_length(c), script.size() - i);
      if (!text.bytes(script.substr(i, length))) return std::nullopt;
      i += length;
      continue;
    }
    if (++i >= script.size()) return std::nullopt;
    const char e = script[i];
    bool kept = true;
    std::size_t next = i + 1;
    switch (e) {
      case '\'':
      case '"':
      case '\\':
        kept = text.unit(static_cast<char32_t>(e));
        break;
      case 'b':
        kept = text.unit(0x08);
        break;
      case 'f':
        kept = text.unit(0x0c);
        break;
      case 'n':
        kept = text.unit(0x0a);
        break;
      case 'r':
        kept = text.unit(0x0d);
        break;
      case 't':
        kept = text.unit(0x09);
        break;
      case 'v':
        kept = text.unit(0x0b);
        break;
      case '0':
        // "\0" before a digit is a legacy octal escape, which strict code refuses.
        if (next < script.size() && script[next] >= '0' && script[next] <= '9') return std::nullopt;
        kept = text.unit(0);
        break;
      case 'x': {
        const auto value = hex_value(script, next, 2);
        if (!value) return std::nullopt;
        kept = text.unit(*value);
        next += 2;
        break;
      }
      case 'u': {
        if (next < script.size() && script[next] == '{') {
          const auto close = script.find('}', next + 1);
          if (close == std::string_view::npos) return std::nullopt;
          // Any number of digits, leading zeros included, up to U+10FFFF.
          const std::string_view digits = script.substr(next + 1, close - next - 1);
          const auto significant = digits.find_first_not_of('0');
          const std::size_t count =
              significant == std::string_view::npos ? 0 : digits.size() - significant;
          if (digits.empty() || count > 6) return std::nullopt;
          const auto value = count == 0 ? std::optional<char32_t>(0)
                                        : hex_value(script, next + 1 + significant, count);
          if (!value || *value > 0x10ffff) return std::nullopt;
          kept = text.code_point(*value);
          next = close + 1;
        } else {
          const auto value = hex_value(script, next, 4);
          if (!value) return std::nullopt;
          kept = text.unit(*value);
          next += 4;
        }
        break;
      }
      case '\r':
        // A line continuation stands for nothing; "\r\n" is one line terminator.
        if (next < script.size() && script[next] == '\n') ++next;
        break;
      case '\n':
        break;
      default:
        if (e >= '1' && e <= '9') return std::nullopt;  // legacy octal and "\8", "\9"
        if (script.substr(i).starts_with(kLineSeparator) ||
            script.substr(i).starts_with(kParagraphSeparator)) {
          next = i + 3;  // a line continuation
        } else {
          const std::size_t length = std::min(sequence_length(e), script.size() - i);
          kept = text.bytes(script.substr(i, length));  // the character itself
          next = i + length;
        }
    }
    if (!kept) return std::nullopt;
    i = next;
  }
}

}  // namespace orvel::tests
