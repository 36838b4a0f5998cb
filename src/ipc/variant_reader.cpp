/*
 * Matches a JSON enum value, either a bare name or a single-key object, to an index in a name
 * list. It then checks whether content is present, as the variant's form needs.
 */
#include "ipc/variant_reader.h"

#include <string>

#include "ipc/arguments.h"

namespace orvel::ipc {

support::Result<Variant> read_variant(const nlohmann::json& value,
                                      std::span<const std::string_view> names) {
  const nlohmann::json* content = nullptr;
  const std::string* name = nullptr;
  if (value.is_string()) {
    name = &value.get_ref<const std::string&>();
  } else if (value.is_object()) {
    // An empty object fails here too, as does {"A":1,"B":2}.
    if (value.size() != 1) {
      return support::make_error("invalid value: map, expected map with a single key");
    }
    name = &value.begin().key();
    content = &value.begin().value();
  } else {
    return support::make_error(invalid_type(value, "string or map"));
  }
  // The first equal name wins, and its position becomes Variant::index.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *name) return Variant{.index = i, .content = content};
  }
  return support::make_error(unknown_variant(*name, names));
}

support::Status expect_no_content(const Variant& variant) {
  // {"Ok": null} counts as no content, like the bare "Ok".
  if (variant.content && !variant.content->is_null()) {
    return support::make_error(invalid_type(*variant.content, "unit"));
  }
  return support::Unit{};
}

support::Result<const nlohmann::json*> expect_content(const Variant& variant, VariantForm form) {
  // A null content still counts as present here.
  if (variant.content) return variant.content;
  return support::make_error(std::string("invalid type: unit variant, expected ") +
                             (form == VariantForm::newtype ? "newtype" : "tuple") + " variant");
}

}  // namespace orvel::ipc
