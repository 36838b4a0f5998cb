#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

// The dialog set's records and choices, read from JSON with the reader's own failure texts, so
// that a page sees the same words for every argument of every set.
namespace orvel::sets::dialog {

// One variant of a choice as the reader takes it: its name alone as a string ("OkCancel"), or an
// object whose single key is the name and whose value is the variant's content
// ({"OkCustom": "Got it"}).
struct Variant {
  std::size_t index = 0;                    // into the names given
  const nlohmann::json* content = nullptr;  // none for the bare-name form
};

// Fails with "invalid type: ..., expected string or map", "invalid value: map, expected map with a
// single key" or "unknown variant `x`, expected ...".
[[nodiscard]] support::Result<Variant> read_variant(const nlohmann::json& value,
                                                    std::span<const std::string_view> names);

// A variant without content: a bare name, or a null content.
[[nodiscard]] support::Status expect_no_content(const Variant& variant);

// A record (a JSON object) read field by field; keys the record does not know are ignored.
class Record {
 public:
  // Fails with "invalid type: ..., expected struct {name}" for anything but an object.
  [[nodiscard]] static support::Result<Record> of(const nlohmann::json& value,
                                                  std::string_view name);

  // The field's value; none when absent. Null is returned as it is: each field decides.
  [[nodiscard]] const nlohmann::json* field(std::string_view key) const;
  // The field's value, or "missing field `{key}`".
  [[nodiscard]] support::Result<const nlohmann::json*> required(std::string_view key) const;

 private:
  explicit Record(const nlohmann::json& object) : object_(&object) {}
  const nlohmann::json* object_;
};

}  // namespace orvel::sets::dialog
