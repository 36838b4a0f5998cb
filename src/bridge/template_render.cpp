/*
 * Makes TemplateFields and fills them into a template, one field per pass, each pass copying the
 * text with every occurrence of that placeholder replaced.
 */
#include "bridge/template_render.h"

#include <utility>

namespace orvel::bridge {

support::Result<std::string> write_json(const nlohmann::json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return support::make_error(e.what());
  }
}

support::Result<TemplateField> TemplateField::json(std::string_view name,
                                                   const nlohmann::json& value) {
  auto text = write_json(value);
  if (!text) return std::move(text).error();

  // The JSON text becomes a single-quoted string literal of the page; JSON has already escaped
  // every control character, so only the backslash and the quote need one more backslash.
  std::string replacement = "JSON.parse('";
  replacement.reserve(text->size() + 16);
  for (const char c : *text) {
    // For example JSON "a'b" becomes JSON.parse('"a\'b"'), and a JSON escape \n is written \\n so
    // the literal hands JSON.parse the original two characters.
    if (c == '\\' || c == '\'') replacement.push_back('\\');
    replacement.push_back(c);
  }
  replacement += "')";
  return TemplateField{"__TEMPLATE_" + std::string(name) + "__", std::move(replacement)};
}

TemplateField TemplateField::raw(std::string_view name, std::string text) {
  return TemplateField{"__RAW_" + std::string(name) + "__", std::move(text)};
}

std::string render_template(std::string_view text, std::span<const TemplateField> fields) {
  std::string current(text);
  for (const TemplateField& field : fields) {
    // An empty placeholder would match at every position, so it is skipped.
    if (field.placeholder.empty()) continue;
    std::string next;
    next.reserve(current.size());
    std::size_t from = 0;
    for (std::size_t at = current.find(field.placeholder); at != std::string::npos;
         at = current.find(field.placeholder, from)) {
      next.append(current, from, at - from);
      next += field.replacement;
      // The search resumes after the replaced occurrence, so a replacement holding its own
      // placeholder is not filled again and the loop ends.
      from = at + field.placeholder.size();
    }
    next.append(current, from, std::string::npos);
    current = std::move(next);
  }
  return current;
}

}  // namespace orvel::bridge
