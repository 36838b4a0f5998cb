/*
 * Turns JSON numbers into bytes for the file-system set's writes. ByteArray reads the "data"
 * argument, and write_file_body reads a write_file call's body. Both check every element through
 * byte_value, so they share the range rule and the failure words.
 */
#include "sets/fs/byte_values.h"

#include <string>

#include "ipc/arguments.h"

namespace orvel::sets::fs {

support::Result<std::uint8_t> byte_value(const nlohmann::json& value) {
  if (!value.is_number_integer()) return support::make_error(ipc::invalid_type(value, "u8"));
  // A JSON reader may keep a non-negative number signed or unsigned.
  const std::string number = value.is_number_unsigned() ? std::to_string(value.get<std::uint64_t>())
                                                        : std::to_string(value.get<std::int64_t>());
  if (value.is_number_unsigned()
          ? value.get<std::uint64_t>() <= 255
          : value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= 255) {
    // This is reached only for 0 through 255, so reading an unsigned value as int64_t keeps it
    // unchanged.
    return static_cast<std::uint8_t>(value.get<std::int64_t>());
  }
  return support::make_error("invalid value: integer `" + number + "`, expected u8");
}

support::Result<ByteArray> ByteArray::from_argument(const nlohmann::json& value) {
  // A non-array fails as "expected a sequence"; the first bad element fails the whole argument.
  if (!value.is_array()) return support::make_error(ipc::invalid_type(value, "a sequence"));
  ByteArray out;
  out.bytes.reserve(value.size());
  for (const auto& element : value) {
    auto byte = byte_value(element);
    if (!byte) return std::move(byte).error();
    out.bytes.push_back(byte.value());
  }
  return out;
}

support::Result<std::span<const std::uint8_t>> write_file_body(const ipc::Payload& payload,
                                                               std::vector<std::uint8_t>& storage) {
  // A raw body is viewed in place, so the span is valid only while the payload lives.
  if (const auto* raw = std::get_if<ipc::Bytes>(&payload))
    return std::span<const std::uint8_t>(*raw);
  const auto& json = std::get<nlohmann::json>(payload);
  if (!json.is_array()) return support::make_error("unexpected invoke body");
  // The span returned aliases `storage`; clearing first means a reused buffer holds only this
  // body.
  storage.clear();
  storage.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    auto byte = byte_value(json[i]);
    if (!byte) {
      // [1, 300] fails with "unexpected invoke body: element 1: invalid value: integer `300`,
      // expected u8".
      return support::make_error("unexpected invoke body: element " + std::to_string(i) + ": " +
                                 byte.error().message);
    }
    storage.push_back(byte.value());
  }
  return std::span<const std::uint8_t>(storage);
}

}  // namespace orvel::sets::fs
