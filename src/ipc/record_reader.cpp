/*
 * Checks a record's type, and optionally its member names, up front, and keeps the first failure.
 */
#include "ipc/record_reader.h"

#include <algorithm>

namespace orvel::ipc {

RecordReader::RecordReader(const nlohmann::json& record, std::string_view name) : record_(record) {
  if (!record.is_object()) error_ = invalid_type(record, "struct " + std::string(name));
}

RecordReader::RecordReader(const nlohmann::json& record, std::string_view name,
                           std::span<const std::string_view> fields)
    : RecordReader(record, name) {
  // A non-object has already failed, so its members are not listed.
  if (error_) return;
  for (const auto& member : record.items()) {
    if (std::find(fields.begin(), fields.end(), member.key()) == fields.end()) {
      error_ = unknown_field(member.key(), fields);
      return;
    }
  }
}

const nlohmann::json* RecordReader::find(std::string_view key) const {
  // After a failure every member reads as missing, so later reads do nothing.
  if (error_) return nullptr;
  const auto member = record_.find(key);
  return member == record_.end() ? nullptr : &*member;
}

}  // namespace orvel::ipc
