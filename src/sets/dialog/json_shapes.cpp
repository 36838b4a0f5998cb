/*
 * Reads the dialog set's choices and records from JSON, using the reader's own failure texts.
 * read_variant accepts a bare name or a single-key object and returns the matching index plus a
 * pointer to any content. expect_no_content then checks that no content was given. Record wraps a
 * pointer to an object for field lookups. Every pointer returned points into the caller's JSON,
 * which must outlive it.
 */
#include "sets/dialog/json_shapes.h"

#include "ipc/arguments.h"

namespace orvel::sets::dialog {

support::Result<Variant> read_variant(const nlohmann::json& value,
                                      std::span<const std::string_view> names) {
  const nlohmann::json* content = nullptr;
  std::string name;
  if (value.is_string()) {
    name = value.get<std::string>();
  } else if (value.is_object()) {
    // Both {} and {"A":1,"B":2} fail here.
    if (value.size() != 1) {
      return support::make_error("invalid value: map, expected map with a single key");
    }
    name = value.begin().key();
    content = &value.begin().value();
  } else {
    return support::make_error(ipc::invalid_type(value, "string or map"));
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The name must match exactly, case included; the first match gives the index.
    if (names[i] == name) return Variant{.index = i, .content = content};
  }
  return support::make_error(ipc::unknown_variant(name, names));
}

support::Status expect_no_content(const Variant& variant) {
  // {"Ok": null} is accepted the same as the bare "Ok".
  if (variant.content && !variant.content->is_null()) {
    return support::make_error(ipc::invalid_type(*variant.content, "unit"));
  }
  return support::Unit{};
}

support::Result<Record> Record::of(const nlohmann::json& value, std::string_view name) {
  if (!value.is_object()) {
    return support::make_error(ipc::invalid_type(value, "struct " + std::string(name)));
  }
  return Record(value);
}

const nlohmann::json* Record::field(std::string_view key) const {
  const auto it = object_->find(key);
  // A field written as null is returned as a pointer to that null, not as absent.
  return it == object_->end() ? nullptr : &*it;
}

support::Result<const nlohmann::json*> Record::required(std::string_view key) const {
  if (const nlohmann::json* value = field(key)) return value;
  return support::make_error("missing field `" + std::string(key) + "`");
}

}  // namespace orvel::sets::dialog
