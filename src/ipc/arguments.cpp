/*
 * Turns JSON command arguments into C++ values and words the errors in one fixed style, "invalid
 * type: <what was found>, expected <what>" or "invalid value: ...". Each converter gives a Result
 * holding such text instead of throwing. Arguments looks up a key in the call's payload. Its fail
 * throws CommandFailure with the key and the command name put in front of the detail.
 * unexpected_description and expected_names build the parts of those messages.
 */
#include "ipc/arguments.h"

#include <cmath>
#include <limits>

namespace orvel::ipc {
namespace {

// Goes through the JSON writer so a float reads as it would in JSON text; for example 2.0 gives
// "2.0", not "2".
std::string number_text(double d) {
  nlohmann::json j = d;
  return j.dump();
}

// A static null so that lookup can return a reference that outlives the call for a missing key.
const nlohmann::json& null_value() {
  static const nlohmann::json null;
  return null;
}

}  // namespace

std::string unexpected_description(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case nlohmann::json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case nlohmann::json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case nlohmann::json::value_t::number_float:
      return "floating point `" + number_text(value.get<double>()) + "`";
    case nlohmann::json::value_t::string:
      // Quoted and escaped as JSON, with invalid UTF-8 replaced rather than making dump throw; for
      // example "a" gives: string "a".
      return "string " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string expected_names(std::span<const std::string_view> names) {
  const auto quoted = [](std::string_view name) { return "`" + std::string(name) + "`"; };
  // Wording depends on the count: one name gives `a`, two give `a` or `b`, three or more give one
  // of `a`, `b`, `c`.
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return quoted(names[0]);
  if (names.size() == 2) return quoted(names[0]) + " or " + quoted(names[1]);
  std::string out = "one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += quoted(names[i]);
  }
  return out;
}

std::string unknown_variant(std::string_view name, std::span<const std::string_view> names) {
  return "unknown variant `" + std::string(name) + "`, expected " + expected_names(names);
}

std::string unknown_field(std::string_view key, std::span<const std::string_view> names) {
  return "unknown field `" + std::string(key) + "`, expected " + expected_names(names);
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  return "invalid type: " + unexpected_description(value) + ", expected " + std::string(expected);
}

support::Result<std::string> ArgumentType<std::string>::convert(const nlohmann::json& value) {
  if (!value.is_string()) return support::make_error(invalid_type(value, "a string"));
  return value.get<std::string>();
}

support::Result<bool> ArgumentType<bool>::convert(const nlohmann::json& value) {
  if (!value.is_boolean()) return support::make_error(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

support::Result<std::uint32_t> ArgumentType<std::uint32_t>::convert(const nlohmann::json& value) {
  return unsigned_value<std::uint32_t>(value, "u32");
}

support::Result<std::uint64_t> ArgumentType<std::uint64_t>::convert(const nlohmann::json& value) {
  return unsigned_value<std::uint64_t>(value, "u64");
}

support::Result<std::int64_t> ArgumentType<std::int64_t>::convert(const nlohmann::json& value) {
  // Both integer kinds pass is_number_integer and only the unsigned one passes is_number_unsigned,
  // so this branch takes the signed storage. Floats such as 1.0 fail both checks and get "invalid
  // type".
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    // Unsigned values above the signed maximum are a value error, not a type error; for example
    // 9223372036854775808 is refused.
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return support::make_error("invalid value: integer `" + std::to_string(v) +
                                 "`, expected i64");
    }
    return static_cast<std::int64_t>(v);
  }
  return support::make_error(invalid_type(value, "i64"));
}

support::Result<std::int32_t> ArgumentType<std::int32_t>::convert(const nlohmann::json& value) {
  auto wide = ArgumentType<std::int64_t>::convert(value);
  // Any failure of the wide conversion is reworded so that the message names i32 as the expected
  // type.
  if (!wide) return support::make_error(invalid_type(value, "i32"));
  // In range of i64 but not i32 is a value error; for example 2147483648 gives "invalid value:
  // integer `2147483648`, expected i32".
  if (wide.value() < std::numeric_limits<std::int32_t>::min() ||
      wide.value() > std::numeric_limits<std::int32_t>::max()) {
    return support::make_error("invalid value: integer `" + std::to_string(wide.value()) +
                               "`, expected i32");
  }
  return static_cast<std::int32_t>(wide.value());
}

support::Result<double> ArgumentType<double>::convert(const nlohmann::json& value) {
  // is_number also holds for integers, so integer JSON is accepted and converted to double.
  if (!value.is_number()) return support::make_error(invalid_type(value, "f64"));
  return value.get<double>();
}

// For example key "path" of command "open" gives "invalid args `path` for command `open`: "
// followed by the detail.
void Arguments::fail(std::string_view key, std::string_view detail) const {
  throw CommandFailure("invalid args `" + std::string(key) + "` for command `" +
                       std::string(command_) + "`: " + std::string(detail));
}

const nlohmann::json& Arguments::lookup(std::string_view key, bool required) const {
  const auto* json = std::get_if<nlohmann::json>(&payload_);
  // A bytes payload has no keys, so even an optional key fails here; fail always throws, so the
  // code below runs only with a JSON payload.
  if (!json) {
    fail(key, "command " + std::string(command_) + " expected a value for key " + std::string(key) +
                  " but the IPC call used a bytes payload");
  }
  // A payload that is not an object counts as having no keys: a required key fails and an optional
  // one reads as null.
  if (json->is_object()) {
    if (const auto it = json->find(key); it != json->end()) return *it;
  }
  if (required)
    fail(key, "command " + std::string(command_) + " missing required key " + std::string(key));
  // A missing optional key reads as JSON null, the same as a key given with an explicit null.
  return null_value();
}

}  // namespace orvel::ipc
