#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/arguments.h"
#include "support/result.h"

namespace orvel::ipc {

// Reads the members of one record (a JSON object) as the JSON reader reads a struct, in the order
// they are asked for. A value of another type fails with the reader's message ("invalid type:
// string \"x\", expected a boolean"). The first failure is kept and every later read is skipped.
//
// Each read converts with ArgumentType<T> unless it is given a converter of its own (any callable
// `support::Result<T>(const nlohmann::json&)`), for a type named otherwise in the messages or a
// type the argument conversions do not know.
class RecordReader {
  template <class T>
  using ConvertFunction = support::Result<T> (*)(const nlohmann::json&);

 public:
  // Members the record does not know are ignored. Anything but an object fails with "invalid
  // type: ..., expected struct {name}".
  RecordReader(const nlohmann::json& record, std::string_view name);
  // Members outside `fields` are refused before any is read: "unknown field `{key}`, expected ..."
  // with `fields` as expected_names lists them.
  RecordReader(const nlohmann::json& record, std::string_view name,
               std::span<const std::string_view> fields);

  // An optional member: missing or null leaves `out` empty.
  template <class T, class Convert = ConvertFunction<T>>
  void read(std::string_view key, std::optional<T>& out,
            Convert convert = &ArgumentType<T>::convert) {
    const nlohmann::json* member = find(key);
    if (member && !member->is_null()) convert_into(*member, out, convert);
  }

  // A member with a default: missing or null keeps `out`.
  template <class T, class Convert = ConvertFunction<T>>
  void read(std::string_view key, T& out, Convert convert = &ArgumentType<T>::convert) {
    std::optional<T> value;
    read(key, value, convert);
    if (value) out = std::move(*value);
  }

  // A member with a default for which null is no absence: missing keeps `out`, null is read like
  // any other value (and for most types fails).
  template <class T, class Convert = ConvertFunction<T>>
  void read_present(std::string_view key, T& out, Convert convert = &ArgumentType<T>::convert) {
    const nlohmann::json* member = find(key);
    if (!member) return;
    std::optional<T> value;
    convert_into(*member, value, convert);
    if (value) out = std::move(*value);
  }

  // A member that must be there: "missing field `{key}`" otherwise; null is a value of the wrong
  // type.
  template <class T, class Convert = ConvertFunction<T>>
  void require(std::string_view key, std::optional<T>& out,
               Convert convert = &ArgumentType<T>::convert) {
    if (error_) return;
    const nlohmann::json* member = find(key);
    if (!member) {
      error_ = "missing field `" + std::string(key) + "`";
      return;
    }
    convert_into(*member, out, convert);
  }

  [[nodiscard]] bool ok() const { return !error_; }

  // The first failure; only when !ok().
  [[nodiscard]] support::Error error() const { return support::make_error(*error_); }

  template <class Record>
  support::Result<Record> finish(Record record) {
    if (error_) return error();
    return record;
  }

 private:
  // The member under `key`; none when it is missing or a read has failed.
  [[nodiscard]] const nlohmann::json* find(std::string_view key) const;

  template <class T, class Convert>
  void convert_into(const nlohmann::json& member, std::optional<T>& out, Convert& convert) {
    support::Result<T> converted = convert(member);
    if (!converted) {
      error_ = std::move(converted).error().message;
      return;
    }
    out = std::move(converted).value();
  }

  const nlohmann::json& record_;
  std::optional<std::string> error_;
};

}  // namespace orvel::ipc
