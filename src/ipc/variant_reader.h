#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "support/result.h"

// Choices (enumerations) read from JSON as the JSON reader reads them, with its failure texts.
namespace orvel::ipc {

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

// A variant without content: a bare name, or a null content ("invalid type: ..., expected unit"
// otherwise).
[[nodiscard]] support::Status expect_no_content(const Variant& variant);

// How a variant that carries content holds it: one value, or a list of values.
enum class VariantForm { newtype, tuple };

// The content of a variant that carries one; the bare name fails with "invalid type: unit
// variant, expected newtype variant" (or "tuple variant").
[[nodiscard]] support::Result<const nlohmann::json*> expect_content(const Variant& variant,
                                                                    VariantForm form);

// A choice whose variants carry nothing, as the enumerator whose value is the name's index.
template <class E>
[[nodiscard]] support::Result<E> read_unit_variant(const nlohmann::json& value,
                                                   std::span<const std::string_view> names) {
  auto variant = read_variant(value, names);
  if (!variant) return std::move(variant).error();
  if (auto unit = expect_no_content(variant.value()); !unit) return std::move(unit).error();
  return static_cast<E>(variant.value().index);
}

}  // namespace orvel::ipc
