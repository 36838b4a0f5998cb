/*
 * Builds the JavaScript texts that deliver channel messages to a page: small messages go inline in
 * a runCallback call, and large ones in a script that fetches them over the bridge by data id and
 * then runs the callback. Numbers are written with to_chars, so no locale affects them.
 */
#include "channels/channel_scripts.h"

#include <charconv>

#include "ipc/dispatch.h"
#include "support/script_json.h"

namespace orvel::channels {
namespace {

constexpr std::string_view kRunCallback = "window.__WEVRA_INTERNALS__.runCallback(";

void append_number(std::string& out, std::uint64_t value) {
  // Twenty characters hold the largest 64-bit value, 18446744073709551615, so to_chars cannot run
  // out of room.
  char digits[20];
  const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  out.append(digits, end);
}

}  // namespace

bool travels_inline(const ChannelMessage& message) {
  // The comparison is strictly less than, so a JSON text of exactly 8192 bytes goes through the
  // queue.
  if (const auto* json = std::get_if<JsonText>(&message))
    return json->text.size() < kInlineJsonLimit;
  return raw_bytes(message).size() < kInlineRawLimit;
}

std::string callback_script(std::uint32_t callback, std::string_view argument) {
  std::string script;
  // The 12 leaves room for the callback's at most 10 digits and the two-character ", " separator.
  script.reserve(kRunCallback.size() + 12 + argument.size() + 1);
  script += kRunCallback;
  append_number(script, callback);
  script += ", ";
  script += argument;
  script += ')';
  return script;
}

std::string byte_array_text(std::span<const std::uint8_t> bytes) {
  std::string text;
  // Four characters a byte cover three digits and a comma, as 255 gives "255,", and the 2 is for
  // the brackets.
  text.reserve(bytes.size() * 4 + 2);
  text += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ',';
    append_number(text, bytes[i]);
  }
  text += ']';
  return text;
}

std::string inline_argument(const ChannelMessage& message, std::optional<std::uint64_t> index) {
  std::string argument;
  if (index) argument += "{ message: ";
  if (const auto* json = std::get_if<JsonText>(&message)) {
    support::append_json_expression(argument, json->text);
  } else {
    argument += "new Uint8Array(";
    argument += byte_array_text(raw_bytes(message));
    argument += ").buffer";
  }
  if (index) {
    argument += ", index: ";
    append_number(argument, *index);
    argument += " }";
  }
  return argument;
}

std::string end_argument(std::uint64_t sends) {
  std::string argument = "{ end: true, index: ";
  append_number(argument, sends);
  argument += " }";
  return argument;
}

std::string fetch_script(std::uint32_t data_id, std::uint32_t callback,
                         std::optional<std::uint64_t> index) {
  std::string script = "window.__WEVRA_INTERNALS__.invoke('";
  script += ipc::kChannelFetchCommand;
  script += "', null, { headers: { '";
  script += kChannelIdHeader;
  script += "': '";
  append_number(script, data_id);
  script += "' } }).then((response) => ";
  script += kRunCallback;
  append_number(script, callback);
  if (index) {
    script += ", { message: response, index: ";
    append_number(script, *index);
    // A rejected fetch or a failing callback is logged to the console rather than thrown.
    script += " })).catch(console.error)";
  } else {
    script += ", response)).catch(console.error)";
  }
  return script;
}

}  // namespace orvel::channels
