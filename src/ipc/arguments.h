#pragma once

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/command_request.h"
#include "support/result.h"

namespace orvel::ipc {

// A command's failure that ends it with a message as its answer. Thrown inside a command and turned
// into the failure answer by the command runner; it never leaves the ipc layer.
class CommandFailure : public std::exception {
 public:
  explicit CommandFailure(std::string message) : message_(std::move(message)) {}
  [[nodiscard]] const char* what() const noexcept override { return message_.c_str(); }
  [[nodiscard]] const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The value of a result a command needs to go on. A failed result ends the command: its text is
// the call's answer (`CommandFailure`, answered by whoever runs the command).
template <class T>
[[nodiscard]] T value_or_fail(support::Result<T> result) {
  if (!result) throw CommandFailure(std::move(result).error().message);
  return std::move(result).value();
}
// The same for a result without a value.
inline void value_or_fail(const support::Status& status) {
  if (!status) throw CommandFailure(status.error().message);
}

// How a JSON value that has the wrong shape is described, as the JSON reader words it:
// "invalid type: integer `5`, expected a string".
[[nodiscard]] std::string invalid_type(const nlohmann::json& value, std::string_view expected);
[[nodiscard]] std::string unexpected_description(const nlohmann::json& value);

// A JSON integer that fits the unsigned type `T`, which the JSON reader names `name` ("u8",
// "usize"): "invalid value: integer `-1`, expected u8" when it does not fit.
template <class T>
[[nodiscard]] support::Result<T> unsigned_value(const nlohmann::json& value,
                                                std::string_view name) {
  const std::string expected(name);
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > std::numeric_limits<T>::max()) {
      return support::make_error("invalid value: integer `" + std::to_string(v) + "`, expected " +
                                 expected);
    }
    return static_cast<T>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v >= 0 && static_cast<std::uint64_t>(v) <= std::numeric_limits<T>::max())
      return static_cast<T>(v);
    return support::make_error("invalid value: integer `" + std::to_string(v) + "`, expected " +
                               expected);
  }
  return support::make_error(invalid_type(value, expected));
}

// What was expected, as the JSON reader lists names: "`a`", "`a` or `b`", and from three names on
// "one of `a`, `b`, `c`"; "there are no variants" for none.
[[nodiscard]] std::string expected_names(std::span<const std::string_view> names);
// "unknown variant `{name}`, expected ..." with the names as above.
[[nodiscard]] std::string unknown_variant(std::string_view name,
                                          std::span<const std::string_view> names);
// "unknown field `{key}`, expected ..." with the names as above.
[[nodiscard]] std::string unknown_field(std::string_view key,
                                        std::span<const std::string_view> names);

// Conversion of an argument's JSON value into its type. Specialise ArgumentType<T> (or give T a
// static `from_argument(const nlohmann::json&) -> support::Result<T>`) for command-specific types.
template <class T>
struct ArgumentType {
  static support::Result<T> convert(const nlohmann::json& value) { return T::from_argument(value); }
};

template <>
struct ArgumentType<std::string> {
  static support::Result<std::string> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<bool> {
  static support::Result<bool> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<std::uint32_t> {
  static support::Result<std::uint32_t> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<std::uint64_t> {
  static support::Result<std::uint64_t> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<std::int32_t> {
  static support::Result<std::int32_t> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<std::int64_t> {
  static support::Result<std::int64_t> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<double> {
  static support::Result<double> convert(const nlohmann::json& value);
};
template <>
struct ArgumentType<nlohmann::json> {
  static support::Result<nlohmann::json> convert(const nlohmann::json& value) { return value; }
};
template <class T>
struct ArgumentType<std::vector<T>> {
  static support::Result<std::vector<T>> convert(const nlohmann::json& value) {
    if (!value.is_array()) return support::make_error(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = ArgumentType<T>::convert(element);
      if (!item) return std::move(item).error();
      out.push_back(std::move(item).value());
    }
    return out;
  }
};

// Reads a command's arguments from its payload under their camelCase keys, in the order the command
// asks for them; the first failure ends the command with
// "invalid args `{key}` for command `{command}`: {detail}".
class Arguments {
 public:
  Arguments(std::string_view command, const Payload& payload)
      : command_(command), payload_(payload) {}

  template <class T>
  [[nodiscard]] T required(std::string_view key) const {
    const nlohmann::json& value = lookup(key, /*required=*/true);
    auto converted = ArgumentType<T>::convert(value);
    if (!converted) fail(key, converted.error().message);
    return std::move(converted).value();
  }

  // A missing key or a null value leaves the argument absent.
  template <class T>
  [[nodiscard]] std::optional<T> optional(std::string_view key) const {
    const nlohmann::json& value = lookup(key, /*required=*/false);
    if (value.is_null()) return std::nullopt;
    auto converted = ArgumentType<T>::convert(value);
    if (!converted) fail(key, converted.error().message);
    return std::move(converted).value();
  }

  [[nodiscard]] std::string_view command() const { return command_; }
  [[nodiscard]] const Payload& payload() const { return payload_; }

  // Ends the command with the wrapped argument failure.
  [[noreturn]] void fail(std::string_view key, std::string_view detail) const;

 private:
  // The value under `key`; null when absent and not required. Throws the wrapped failure for a
  // bytes payload and for a missing required key.
  [[nodiscard]] const nlohmann::json& lookup(std::string_view key, bool required) const;

  std::string_view command_;
  const Payload& payload_;
};

}  // namespace orvel::ipc
