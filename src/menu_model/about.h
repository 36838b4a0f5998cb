#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/menus.h"

namespace orvel::menu_model {

// What an About item tells of the application; every field may be absent.
struct AboutMetadata {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  friend bool operator==(const AboutMetadata&, const AboutMetadata&) = default;
};

// "About " and the name as the title; the name, version, authors (joined with ", "), license and
// website on labelled lines, the absent ones left out.
[[nodiscard]] platform::AboutBox about_box(const AboutMetadata& about);

}  // namespace orvel::menu_model
