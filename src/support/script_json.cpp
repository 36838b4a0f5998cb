#include "support/script_json.h"

#include <optional>

namespace orvel::support {
namespace {

constexpr std::string_view kProto = "__proto__";
constexpr std::string_view kJsonWhitespace = " \t\n\r";

// Only a text that holds the name, or an escape that could spell part of it, can name it.
bool may_name_proto(std::string_view json) {
  return json.find(kProto) != std::string_view::npos || json.find("\\u") != std::string_view::npos;
}

// Just past the closing quote of the string that opens at `open`; nothing when it never closes.
std::optional<std::size_t> string_end(std::string_view json, std::size_t open) {
  for (std::size_t i = open + 1; i < json.size(); ++i) {
    if (json[i] == '\\') {
      ++i;
    } else if (json[i] == '"') {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

// Whether the string token (its quotes included) reads as "__proto__". Only "\u" escapes can spell
// its letters; every other escape stands for a character it does not hold.
bool names_proto(std::string_view token) {
  const std::string_view body = token.substr(1, token.size() - 2);
  std::size_t matched = 0;
  for (std::size_t i = 0; i < body.size();) {
    char c = body[i];
    if (c == '\\') {
      if (i + 6 > body.size() || body[i + 1] != 'u') return false;
      unsigned value = 0;
      for (std::size_t k = 2; k < 6; ++k) {
        const auto digit = hex_digit(body[i + k]);
        if (!digit) return false;
        value = value * 16 + *digit;
      }
      if (value > 0x7F) return false;
      c = static_cast<char>(value);
      i += 6;
    } else {
      ++i;
    }
    if (matched == kProto.size() || kProto[matched] != c) return false;
    ++matched;
  }
  return matched == kProto.size();
}

}  // namespace

void append_json_expression(std::string& script, std::string_view json) {
  if (!may_name_proto(json)) {
    script += json;
    return;
  }
  std::size_t copied = 0;
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] != '"') continue;
    const auto end = string_end(json, i);
    if (!end) break;
    // A string is a member name exactly when a colon follows it.
    const auto next = json.find_first_not_of(kJsonWhitespace, *end);
    if (next != std::string_view::npos && json[next] == ':' &&
        names_proto(json.substr(i, *end - i))) {
      script.append(json, copied, i - copied);
      script += '[';
      script.append(json, i, *end - i);
      script += ']';
      copied = *end;
    }
    i = *end - 1;
  }
  script.append(json, copied);
}

}  // namespace orvel::support
