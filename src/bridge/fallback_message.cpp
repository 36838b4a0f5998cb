#include "bridge/fallback_message.h"

#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "ipc/arguments.h"
#include "support/ascii.h"

namespace orvel::bridge {
namespace {

using nlohmann::json;
using support::JsonPath;
using support::JsonPathStep;

// The members in the order of the array form.
enum class Field : std::size_t { cmd, callback, error, payload, options, invoke_key };
constexpr std::array<std::string_view, 6> kFieldNames = {
    "cmd", "callback", "error", "payload", "options", "__WEVRA_INVOKE_KEY__"};
constexpr std::size_t kFieldCount = kFieldNames.size();
static_assert(kFieldCount == 6);
static_assert(kFieldNames[static_cast<std::size_t>(Field::invoke_key)] == "__WEVRA_INVOKE_KEY__");

constexpr std::string_view kHeadersKey = "headers";
constexpr std::string_view kBlockedKey = "customProtocolIpcBlocked";

std::optional<std::string_view> key_of(const JsonPathStep& step) {
  if (const auto* key = std::get_if<std::string_view>(&step)) return *key;
  return std::nullopt;
}

// The message member a step names: a known key of the object form or a position of the array
// form. Other keys and positions are not members.
std::optional<Field> field_of(const JsonPathStep& step) {
  if (const auto* index = std::get_if<std::size_t>(&step)) {
    if (*index < kFieldCount) return static_cast<Field>(*index);
    return std::nullopt;
  }
  const std::string_view key = std::get<std::string_view>(step);
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (kFieldNames[i] == key) return static_cast<Field>(i);
  }
  return std::nullopt;
}

// An identifier: an integer from 0 to 4294967295.
std::optional<std::string> check_identifier(const json& value) {
  auto identifier = ipc::unsigned_value<std::uint32_t>(value, "u32");
  if (identifier) return std::nullopt;
  return std::move(identifier).error().message;
}

std::optional<std::string> check_member(Field field, const json& value) {
  switch (field) {
    case Field::cmd:
    case Field::invoke_key:
      if (value.is_string()) return std::nullopt;
      return ipc::invalid_type(value, "a string");
    case Field::callback:
    case Field::error:
      return check_identifier(value);
    case Field::payload:
      return std::nullopt;
    case Field::options:
      if (value.is_object() || value.is_null()) return std::nullopt;
      return ipc::invalid_type(value, "struct RequestOptions or null");
  }
  return std::nullopt;
}

// A header value holds no control character but the tab.
bool valid_header_value(std::string_view value) {
  for (const unsigned char c : value) {
    if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
  }
  return true;
}

// Checks a value of "options" (path: the options member, then `key`).
std::optional<std::string> check_option(std::string_view key, const json& value) {
  if (key == kHeadersKey) {
    if (value.is_object()) return std::nullopt;
    return ipc::invalid_type(value, "a map of header names to strings");
  }
  if (key == kBlockedKey) {
    if (value.is_boolean()) return std::nullopt;
    return ipc::invalid_type(value, "a boolean");
  }
  return std::nullopt;  // other options are not read
}

std::optional<std::string> check_header(std::string_view name, const json& value) {
  if (!value.is_string()) return ipc::invalid_type(value, "a string");
  const auto& text = value.get_ref<const std::string&>();
  if (support::is_http_token(name) && valid_header_value(text)) return std::nullopt;
  return "invalid header `" + std::string(name) + "` `" + text + "`";
}

std::optional<std::string> check_message(const json& value) {
  if (value.is_array()) {
    if (value.size() == kFieldCount) return std::nullopt;
    return "invalid length " + std::to_string(value.size()) +
           ", expected struct Message with 6 elements";
  }
  if (!value.is_object()) return ipc::invalid_type(value, "struct Message");
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (static_cast<Field>(i) == Field::options) continue;  // optional
    if (!value.contains(kFieldNames[i]))
      return "missing field `" + std::string(kFieldNames[i]) + "`";
  }
  return std::nullopt;
}

// Judges each value of the message's top three levels as soon as it has been read.
std::optional<std::string> check_value(JsonPath path, const json& value) {
  if (path.empty()) return check_message(value);
  const auto field = field_of(path[0]);
  if (!field) return std::nullopt;  // not a member: read, then ignored
  if (path.size() == 1) return check_member(*field, value);
  if (*field != Field::options) return std::nullopt;
  const auto option = key_of(path[1]);
  if (!option) return std::nullopt;  // inside an options value that is not an object
  if (path.size() == 2) return check_option(*option, value);
  if (*option != kHeadersKey) return std::nullopt;
  if (const auto name = key_of(path[2])) return check_header(*name, value);
  return std::nullopt;
}

// The message and its options refuse a repeated member; deeper objects (the payload, the headers)
// keep the last value.
std::optional<std::string> check_duplicate(JsonPath object, std::string_view key) {
  const bool message = object.empty();
  const bool options = object.size() == 1 && field_of(object[0]) == Field::options;
  if (!message && !options) return std::nullopt;
  return "duplicate field `" + std::string(key) + "`";
}

std::string take_string(json& value) {
  return std::move(value.get_ref<std::string&>());
}

FallbackOptions options_of(json& value) {
  FallbackOptions options;
  if (!value.is_object()) return options;  // null: the defaults
  if (auto headers = value.find(kHeadersKey); headers != value.end()) {
    for (auto& [name, header] : headers->items()) options.headers.add(name, take_string(header));
  }
  if (auto blocked = value.find(kBlockedKey); blocked != value.end())
    options.custom_protocol_ipc_blocked = blocked->get<bool>();
  return options;
}

}  // namespace

FallbackReadResult read_fallback_message(std::string_view text) {
  const support::JsonReadOptions read_options{
      .on_duplicate_key = &check_duplicate,
      .check_value = &check_value,
      .check_depth = 3,  // message, options, headers, header value
  };
  auto read = support::read_json(text, read_options);
  if (auto* error = std::get_if<support::JsonError>(&read)) return std::move(*error);
  json& value = std::get<json>(read);

  // Every member has been checked; only the shape of the message is left to undo.
  std::array<json*, kFieldCount> members{};
  json absent_options;  // null
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (value.is_array()) {
      members[i] = &value[i];
    } else {
      const auto found = value.find(kFieldNames[i]);
      members[i] = found != value.end() ? &*found : &absent_options;
    }
  }
  auto member = [&](Field field) -> json& { return *members[static_cast<std::size_t>(field)]; };
  return FallbackMessage{
      .command = take_string(member(Field::cmd)),
      .callback = member(Field::callback).get<std::uint32_t>(),
      .error = member(Field::error).get<std::uint32_t>(),
      .payload = std::move(member(Field::payload)),
      .options = options_of(member(Field::options)),
      .invoke_key = take_string(member(Field::invoke_key)),
  };
}

ipc::CommandRequest command_request_of(FallbackMessage message,
                                       std::optional<support::Url> origin) {
  return ipc::CommandRequest{.command = std::move(message.command),
                             .callback = message.callback,
                             .error = message.error,
                             .origin = std::move(origin),
                             .body = std::move(message.payload),
                             .headers = std::move(message.options.headers),
                             .invoke_key = std::move(message.invoke_key)};
}

}  // namespace orvel::bridge
