#include "common/fallback_message_check.h"

#include <algorithm>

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

void check_callback_form(std::string_view json_text) {
  const auto script = json_callback_script(0, json_text);
  if (const auto* fault = std::get_if<support::JsonError>(&script))
    return check_position(json_text, *fault);
  require(std::get<std::string>(script).starts_with("window.__WEVRA_INTERNALS__.runCallback(0, "),
          "a callback script of another form");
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
