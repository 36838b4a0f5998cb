#pragma once

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>

#include "support/result.h"

// Script templates: texts with `__TEMPLATE_<field>__` placeholders, which receive a value as a
// call of the page's JSON.parse, and `__RAW_<field>__` placeholders, which receive a text as it is.
namespace orvel::bridge {

// One placeholder and what replaces it. Made by the two factories below.
struct TemplateField {
  std::string placeholder;
  std::string replacement;

  // `__TEMPLATE_<name>__` -> JSON.parse('<compact JSON of value>'), with a backslash put before
  // every backslash and single quote of the JSON text. Fails when the JSON writer fails (a text
  // that is not UTF-8).
  [[nodiscard]] static support::Result<TemplateField> json(std::string_view name,
                                                           const nlohmann::json& value);
  // `__RAW_<name>__` -> text, unchanged.
  [[nodiscard]] static TemplateField raw(std::string_view name, std::string text);
};

// Fills the fields one after another, in the order given: every occurrence of a field's
// placeholder in the text produced so far is replaced, left to right and without overlap.
[[nodiscard]] std::string render_template(std::string_view text,
                                          std::span<const TemplateField> fields);

// The compact JSON text of value, or the JSON writer's failure.
[[nodiscard]] support::Result<std::string> write_json(const nlohmann::json& value);

}  // namespace orvel::bridge
