#include "bridge/answer_scripts.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "channels/channel_scripts.h"
#include "support/script_json.h"

namespace orvel::bridge {
namespace {

constexpr std::string_view kJsonWhitespace = " \t\n\r";
constexpr std::string_view kParseOpen = "JSON.parse('";
constexpr std::string_view kParseClose = "')";

std::string_view trim_json_whitespace(std::string_view text) {
  const auto first = text.find_first_not_of(kJsonWhitespace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kJsonWhitespace) - first + 1);
}

// The escape that keeps a character of the JSON text inside a single-quoted script string, or
// nothing. Line feeds and carriage returns occur in JSON text only as white space between tokens,
// and would end the string: as "\n" and "\r" the string holds them again for JSON.parse. U+2028
// and U+2029 may stand in a script string as they are.
std::string_view escape_of(char c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\'':
      return "\\'";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    default:
      return {};
  }
}

// "JSON.parse('<text>')", the string holding exactly the text, or nothing when that argument would
// reach the limit.
std::optional<std::string> parse_call(std::string_view text) {
  const auto escapes = static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !escape_of(c).empty(); }));
  const std::size_t length = kParseOpen.size() + text.size() + escapes + kParseClose.size();
  if (length >= kJsonParseArgumentLimit) return std::nullopt;
  std::string argument;
  argument.reserve(length);
  argument += kParseOpen;
  for (const char c : text) {
    if (const std::string_view escape = escape_of(c); !escape.empty()) {
      argument += escape;
    } else {
      argument += c;
    }
  }
  argument += kParseClose;
  return argument;
}

}  // namespace

JsonCallbackScript json_callback_script(std::uint32_t callback, std::string_view json_text) {
  // Only whether and where the text fails counts; its values are not kept.
  auto checked = support::read_json(json_text, {.keep_values = false});
  if (auto* error = std::get_if<support::JsonError>(&checked)) return std::move(*error);
  return json_callback_form(callback, json_text);
}

std::string json_callback_form(std::uint32_t callback, std::string_view json_text) {
  const std::string_view text = trim_json_whitespace(json_text);
  if (text.size() > kJsonParseThreshold && (text.front() == '{' || text.front() == '[')) {
    if (auto argument = parse_call(text)) return channels::callback_script(callback, *argument);
  }
  return channels::callback_script(callback, support::json_expression(text));
}

std::string json_error_text(const support::JsonError& error) {
  return "JSON error: " + error.message();
}

std::string console_error_script(std::string_view text) {
  // A JSON string literal is a script string literal: quotation marks, backslashes and control
  // characters escaped, everything else as it is.
  const std::string literal = nlohmann::json(std::string(text))
                                  .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "console.error(" + literal + ")";
}

}  // namespace orvel::bridge
