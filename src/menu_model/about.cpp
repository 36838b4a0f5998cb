/*
 * Builds an About box from optional metadata: the title is "About " plus the name, and the text
 * holds one "Label: value" line for each present field among name, version, authors, license and
 * website, joined by newlines.
 */
#include "menu_model/about.h"

namespace orvel::menu_model {

platform::AboutBox about_box(const AboutMetadata& about) {
  platform::AboutBox box{.title = "About " + about.name.value_or(""), .text = {}};
  const auto line = [&box](std::string_view label, const std::optional<std::string>& value) {
    if (!value) return;
    if (!box.text.empty()) box.text += '\n';
    box.text += std::string(label) + ": " + *value;
  };
  std::optional<std::string> authors;
  // An empty authors list counts as absent, so it adds no "Authors: " line; ["A", "B"] gives
  // "Authors: A, B".
  if (about.authors && !about.authors->empty()) {
    authors.emplace();
    for (const auto& author : *about.authors) {
      if (!authors->empty()) *authors += ", ";
      *authors += author;
    }
  }
  line("Name", about.name);
  line("Version", about.version);
  line("Authors", authors);
  line("License", about.license);
  line("Website", about.website);
  return box;
}

}  // namespace orvel::menu_model
