#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ipc/arguments.h"

namespace orvel::ipc {

// Reads the members of one record (a JSON object) as the JSON reader reads a struct: members the
// record does not know are ignored, an optional member that is missing or null keeps its default,
// a value of another type fails with the reader's message ("invalid type: string \"x\", expected
// a boolean"). The first failure is kept and every later read is skipped.
class RecordReader {
 public:
  RecordReader(const nlohmann::json& record, std::string_view name) : record_(record) {
    if (!record.is_object()) error_ = invalid_type(record, "struct " + std::string(name));
  }

  template <class T>
  void read(std::string_view key, std::optional<T>& out) {
    if (error_) return;
    const auto member = record_.find(key);
    if (member == record_.end() || member->is_null()) return;
    convert(*member, out);
  }

  template <class T>
  void read(std::string_view key, T& out) {
    std::optional<T> value;
    read(key, value);
    if (value) out = std::move(*value);
  }

  // A member that must be there: "missing field `{key}`" otherwise; null is a value of the wrong
  // type.
  template <class T>
  void require(std::string_view key, std::optional<T>& out) {
    if (error_) return;
    const auto member = record_.find(key);
    if (member == record_.end()) {
      error_ = "missing field `" + std::string(key) + "`";
      return;
    }
    convert(*member, out);
  }

  [[nodiscard]] bool ok() const { return !error_; }

  template <class Record>
  support::Result<Record> finish(Record record) {
    if (error_) return support::make_error(*error_);
    return record;
  }

 private:
  template <class T>
  void convert(const nlohmann::json& member, std::optional<T>& out) {
    auto converted = ArgumentType<T>::convert(member);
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
