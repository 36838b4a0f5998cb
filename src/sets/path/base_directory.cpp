/*
 * Maps base-directory numbers and path variables onto the rows of kBaseDirectories and builds the
 * page path text of each directory. parse_base_directory checks a JSON value in stages (type,
 * sign, 16-bit range, table range), so each failure carries its own text. directory() asks the
 * known folders for the row's folder, turns it into page text and then appends the identifier and
 * the last name; resolve() joins a caller's path onto that, rewriting it first below resource.
 */
#include "sets/path/base_directory.h"

#include <limits>

#include "sets/path/page_text.h"
#include "support/windows_path.h"

namespace orvel::sets::path {
namespace {

namespace winpath = support::winpath;

support::Error unknown_path() {
  return support::make_error("unknown path");
}

// Lists every row number in table order, "1, 2, ..., 23", for the out-of-range message.
std::string expected_numbers() {
  std::string text;
  for (const auto& row : kBaseDirectories) {
    if (!text.empty()) text += ", ";
    text += std::to_string(row.number);
  }
  return text;
}

// The executable's folder takes the path as names only: a prefix goes, a root and ".." become
// plain names, so nothing in `path` leads out of the folder.
std::string rewrite_below_resource(std::string_view path) {
  const winpath::Components components = winpath::split(path);
  std::string out;
  const auto add = [&out](std::string_view name) {
    if (!out.empty()) out += '\\';
    out += name;
  };
  // Only the root flag and the names are used, so a prefix is dropped; "\a\..\b" gives
  // "_root_\a\_up_\b".
  if (components.has_root) add("_root_");
  for (const auto& name : components.names) {
    switch (name.kind) {
      case winpath::NameKind::kCurrent:
        break;
      case winpath::NameKind::kParent:
        add("_up_");
        break;
      case winpath::NameKind::kNormal:
        add(name.text);
        break;
    }
  }
  return out;
}

}  // namespace

std::optional<BaseDirectory> base_directory_of_variable(std::string_view variable) {
  for (const auto& row : kBaseDirectories) {
    if (row.variable == variable) return static_cast<BaseDirectory>(row.number);
  }
  return std::nullopt;
}

support::Result<BaseDirectory> parse_base_directory(const nlohmann::json& value) {
  std::uint64_t number = 0;
  if (value.is_number_unsigned()) {
    number = value.get<std::uint64_t>();
  } else if (value.is_number_integer()) {
    const auto signed_number = value.get<std::int64_t>();
    // The sign is checked before the cast, which would otherwise wrap the value into a huge
    // unsigned number and report that instead.
    if (signed_number < 0) {
      return support::make_error("invalid value: integer `" + std::to_string(signed_number) +
                                 "`, expected u16");
    }
    number = static_cast<std::uint64_t>(signed_number);
  } else {
    return support::make_error(ipc::invalid_type(value, "u16"));
  }
  // The 16-bit test comes first: 70000 gives "invalid value: integer `70000`, expected u16", while
  // 24 gives "invalid value: 24, expected one of: 1, 2, ...".
  if (number > std::numeric_limits<std::uint16_t>::max()) {
    return support::make_error("invalid value: integer `" + std::to_string(number) +
                               "`, expected u16");
  }
  if (number < 1 || number > kBaseDirectories.size()) {
    return support::make_error("invalid value: " + std::to_string(number) +
                               ", expected one of: " + expected_numbers());
  }
  return static_cast<BaseDirectory>(number);
}

support::Result<std::string> BaseDirectories::directory(BaseDirectory directory) const {
  const BaseDirectoryRow& row = row_of(directory);
  const auto folder = folders_.folder(row.folder);
  // A folder the platform reports as relative counts as unknown, like a missing one.
  if (!folder || !folder->is_absolute()) return unknown_path();
  auto text = page_text_of(*folder);
  if (!text) return unknown_path();
  std::string out = std::move(text).value();
  // Example: row 17 ($APPLOG) gives the local data folder, then the identifier, then "logs".
  if (row.below_identifier) out = winpath::append(out, identifier_);
  if (!row.last_name.empty()) out = winpath::append(out, row.last_name);
  return out;
}

support::Result<std::string> BaseDirectories::resolve(BaseDirectory directory,
                                                      std::optional<std::string_view> path) const {
  auto base = this->directory(directory);
  // A failed base, or a call without a path, is answered with the base as it is.
  if (!base || !path) return base;
  if (directory != BaseDirectory::resource) return winpath::append(base.value(), *path);
  // The rewritten names are added as text: by the joining rule a name such as "C:x" would
  // replace the folder.
  std::string out = winpath::append(base.value(), "");
  out += rewrite_below_resource(*path);
  return out;
}

support::Result<std::string> BaseDirectories::current_directory() const {
  auto current = folders_.current_directory();
  // Both failures are reported inside the same current-directory message.
  if (!current) return winpath::current_dir_error(current.error().message);
  auto text = page_text_of(current.value());
  if (!text) return winpath::current_dir_error(text.error().message);
  return text;
}

}  // namespace orvel::sets::path
