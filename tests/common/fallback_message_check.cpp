#include "common/fallback_message_check.h"

#include <algorithm>

#include "common/script_string.h"

#include "bridge/answer_scripts.h"
#include "bridge/fallback_message.h"
#include "support/panic.h"

namespace orvel::bridge {
namespace {

using nlohmann::json;

void require(bool holds, std::string_view what) {
  if (!holds) support::panic("fallback message reader: " + std::string(what));
}

// The fault's line exists in `input` and its column does not run past that line.
void check_position(std::string_view input, const support::JsonError& fault) {
  require(fault.line >= 1, "line 0");
  std::size_t start = 0;
  for (std::size_t line = 1; line < fault.line; ++line) {
    const auto end = input.find('\n', start);
    require(end != std::string_view::npos, "a fault past the last line");
    start = end + 1;
  }
  const auto end = std::min(input.find('\n', start), input.size());
  require(fault.column <= end - start, "a column past its line");
  require(!fault.description.empty(), "a fault without a description");
}

json written(const FallbackMessage& message) {
  json headers = json::object();
  for (const auto& [name, value] : message.options.headers.entries()) headers[name] = value;
  return json{{"cmd", message.command},
              {"callback", message.callback},
              {"error", message.error},
              {"payload", message.payload},
              {"options",
               {{"headers", headers},
                {"customProtocolIpcBlocked", message.options.custom_protocol_ipc_blocked}}},
              {"__WEVRA_INVOKE_KEY__", message.invoke_key}};
}

constexpr std::string_view kCallbackOpen = "window.__WEVRA_INTERNALS__.runCallback(0, ";
constexpr std::string_view kParseOpen = "JSON.parse(";

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kWhiteSpace = " \t\n\r";
  const auto first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

// The whole script: the callback runs with JSON.parse of a string that holds exactly the JSON
// text, or with a literal that is the text itself wherever no member name can be "__proto__" (a
// name spelt with \u escapes could be; the value of that form is judged by running it, in
// tests/unit/bridge/script_values_test.cpp).
void check_script(std::string_view json_text, std::string_view script) {
  require(script.starts_with(kCallbackOpen) && script.ends_with(")"),
          "a callback script of another form");
  const std::string_view argument =
      script.substr(kCallbackOpen.size(), script.size() - kCallbackOpen.size() - 1);
  const std::string_view text = trimmed(json_text);
  if (argument.starts_with(kParseOpen)) {
    const auto string = tests::read_script_string(argument, kParseOpen.size());
    require(string.has_value(), "a JSON.parse argument that is not a script string");
    require(argument.substr(string->end) == ")", "text after the JSON.parse argument");
    require(string->text == text, "a JSON.parse string that is not the JSON text");
    return;
  }
  if (text.find("__proto__") == std::string_view::npos &&
      text.find("\\u") == std::string_view::npos) {
    require(argument == text, "a literal that is not the JSON text");
  }
}

void check_callback_form(std::string_view json_text) {
  const auto script = json_callback_script(0, json_text);
  if (const auto* fault = std::get_if<support::JsonError>(&script))
    return check_position(json_text, *fault);
  check_script(json_text, std::get<std::string>(script));
  // The same text, white space around it kept, inside an array too long to go in as a literal.
  const std::string large =
      "[" + std::string(kJsonParseThreshold, ' ') + std::string(json_text) + "]";
  const auto large_script = json_callback_script(0, large);
  if (const auto* fault = std::get_if<support::JsonError>(&large_script)) {
    // The array is one level of nesting more.
    require(fault->description == "recursion limit exceeded",
            "a JSON value that fails in an array");
    return;
  }
  check_script(large, std::get<std::string>(large_script));
}

}  // namespace

void check_fallback_message_reader(std::string_view input) {
  check_callback_form(input);
  auto read = read_fallback_message(input);
  if (const auto* fault = std::get_if<support::JsonError>(&read))
    return check_position(input, *fault);
  const FallbackMessage& message = std::get<FallbackMessage>(read);
  const std::string again = written(message).dump();
  auto reread = read_fallback_message(again);
  require(std::holds_alternative<FallbackMessage>(reread), "a message that does not read back");
  const FallbackMessage& second = std::get<FallbackMessage>(reread);
  require(written(second) == written(message), "a message that reads back otherwise");
  check_callback_form(message.payload.dump());
}

}  // namespace orvel::bridge
