#include "sets/opener/reveal_paths.h"

#include <filesystem>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>

#include "sets/path/page_text.h"
#include "support/windows_path.h"

namespace orvel::sets::opener {
namespace {

using Names = std::vector<std::string>;

constexpr std::string_view kNotFound = "path doesn't exist";

// The names of an absolute POSIX folder ("/home/u" gives home, u).
Names posix_names(std::string_view folder) {
  Names names;
  std::size_t start = 0;
  while (start <= folder.size()) {
    const std::size_t end = std::min(folder.find('/', start), folder.size());
    if (end > start) names.emplace_back(folder.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

std::string posix_text(const Names& names, std::size_t count) {
  if (count == 0) return "/";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text.append("/").append(names[i]);
  return text;
}

// The absolute names of one page path, resolved in the text the way the system's full-path rule
// does: ".." removes the name before it and never climbs above the root.
support::Result<Names> absolute_names(std::string_view path,
                                      const support::Result<std::string>& current_dir) {
  if (path.empty()) return support::make_error("cannot make an empty path absolute");
  if (path.find('\0') != std::string_view::npos) return support::make_error(std::string(kNotFound));
  const support::winpath::Components components = support::winpath::split(path);
  if (components.prefix) return support::make_error(std::string(kNotFound));
  Names names;
  if (!components.has_root) {
    if (!current_dir) return current_dir.error();
    names = posix_names(current_dir.value());
  }
  for (const support::winpath::Name& name : components.names) {
    switch (name.kind) {
      case support::winpath::NameKind::kCurrent:
        break;
      case support::winpath::NameKind::kParent:
        if (!names.empty()) names.pop_back();
        break;
      case support::winpath::NameKind::kNormal:
        names.push_back(name.text);
        break;
    }
  }
  return names;
}

bool exists(const std::string& path) {
  std::error_code error;
  // Follows links: a link whose target is gone names nothing. An entry that cannot be examined
  // counts as missing.
  return std::filesystem::exists(std::filesystem::path(path), error) && !error;
}

}  // namespace

support::Result<std::vector<RevealGroup>> reveal_groups(
    std::span<const std::string> paths, const support::Result<std::string>& current_dir) {
  std::vector<Names> absolute;
  absolute.reserve(paths.size());
  for (const std::string& path : paths) {
    auto names = absolute_names(path, current_dir);
    if (!names) return std::move(names).error();
    if (!exists(posix_text(*names, names->size())))
      return support::make_error(std::string(kNotFound));
    absolute.push_back(std::move(names).value());
  }

  std::map<std::string, std::vector<std::string>> by_folder;
  for (const Names& names : absolute) {
    const std::string item = posix_text(names, names.size());
    if (names.empty()) {
      // Named as the page writes paths: the root is "\".
      const auto shown = path::page_text_of(std::filesystem::path(item));
      return support::make_error("Path doesn't have a parent: " + (shown ? *shown : item));
    }
    by_folder[posix_text(names, names.size() - 1)].push_back(item);
  }
  std::vector<RevealGroup> groups;
  groups.reserve(by_folder.size());
  for (auto& [folder, items] : by_folder) groups.push_back({folder, std::move(items)});
  return groups;
}

}  // namespace orvel::sets::opener
