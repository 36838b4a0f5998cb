#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ipc/arguments.h"
#include "platform/known_folders.h"
#include "support/result.h"

// The 23 numbered base directories that the page names (the path set's "directory", the fs
// commands' "baseDir") and that the path variables of scope entries stand for.
namespace orvel::sets::path {

enum class BaseDirectory : std::uint16_t {
  audio = 1,
  cache,
  config,
  data,
  local_data,
  document,
  download,
  picture,
  public_share,
  video,
  resource,
  temp,
  app_config,
  app_data,
  app_local_data,
  app_cache,
  app_log,
  desktop,
  executable,
  font,
  home,
  runtime,
  template_folder,
};

// One base directory: the folder it is made of, then the application's identifier and a last
// name where the row says so. Where the folder lies on each platform is the seam's business
// (platform::Folder), so the same rows serve Windows and Linux.
struct BaseDirectoryRow {
  std::uint16_t number;
  std::string_view variable;  // its path variable in scope entries
  platform::Folder folder;
  bool below_identifier;  // joined with the configuration's identifier
  std::string_view last_name;
};

// clang-format off
inline constexpr std::array<BaseDirectoryRow, 23> kBaseDirectories = {{
    // no.  variable          folder                              identifier  then
    {1,  "$AUDIO",        platform::Folder::audio,            false,      ""},
    {2,  "$CACHE",        platform::Folder::cache,            false,      ""},
    {3,  "$CONFIG",       platform::Folder::config,           false,      ""},
    {4,  "$DATA",         platform::Folder::data,             false,      ""},
    {5,  "$LOCALDATA",    platform::Folder::local_data,       false,      ""},
    {6,  "$DOCUMENT",     platform::Folder::documents,        false,      ""},
    {7,  "$DOWNLOAD",     platform::Folder::downloads,        false,      ""},
    {8,  "$PICTURE",      platform::Folder::pictures,         false,      ""},
    {9,  "$PUBLIC",       platform::Folder::public_share,     false,      ""},
    {10, "$VIDEO",        platform::Folder::videos,           false,      ""},
    {11, "$RESOURCE",     platform::Folder::executable_dir,   false,      ""},
    {12, "$TEMP",         platform::Folder::temp,             false,      ""},
    {13, "$APPCONFIG",    platform::Folder::config,           true,       ""},
    {14, "$APPDATA",      platform::Folder::data,             true,       ""},
    {15, "$APPLOCALDATA", platform::Folder::local_data,       true,       ""},
    {16, "$APPCACHE",     platform::Folder::cache,            true,       ""},
    {17, "$APPLOG",       platform::Folder::local_data,       true,       "logs"},
    {18, "$DESKTOP",      platform::Folder::desktop,          false,      ""},
    {19, "$EXE",          platform::Folder::executables,      false,      ""},
    {20, "$FONT",         platform::Folder::fonts,            false,      ""},
    {21, "$HOME",         platform::Folder::home,             false,      ""},
    {22, "$RUNTIME",      platform::Folder::runtime,          false,      ""},
    {23, "$TEMPLATE",     platform::Folder::templates,        false,      ""},
}};
// clang-format on

namespace detail {
constexpr bool rows_numbered_in_order() {
  for (std::size_t i = 0; i < kBaseDirectories.size(); ++i) {
    if (kBaseDirectories[i].number != i + 1) return false;
  }
  return static_cast<std::uint16_t>(BaseDirectory::template_folder) == kBaseDirectories.size();
}
// "$" and capitals, each variable once.
constexpr bool variables_well_formed() {
  for (std::size_t i = 0; i < kBaseDirectories.size(); ++i) {
    const std::string_view variable = kBaseDirectories[i].variable;
    if (variable.size() < 2 || variable.front() != '$') return false;
    for (const char c : variable.substr(1)) {
      if (c < 'A' || c > 'Z') return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (kBaseDirectories[j].variable == variable) return false;
    }
  }
  return true;
}
// The application's own directories, and only they, lie below the identifier.
constexpr bool app_rows_below_identifier() {
  for (const auto& row : kBaseDirectories) {
    if (row.variable.starts_with("$APP") != row.below_identifier) return false;
  }
  return true;
}
}  // namespace detail

static_assert(detail::rows_numbered_in_order());
static_assert(detail::variables_well_formed());
static_assert(detail::app_rows_below_identifier());

[[nodiscard]] constexpr const BaseDirectoryRow& row_of(BaseDirectory directory) {
  return kBaseDirectories[static_cast<std::size_t>(directory) - 1];
}

// The base directory a path variable ("$APPDATA") names; exact, letter case included.
[[nodiscard]] std::optional<BaseDirectory> base_directory_of_variable(std::string_view variable);

// A base-directory number as the page sends it: an unsigned 16-bit JSON number from 1 to 23.
// Failures carry the texts the page receives ("invalid value: 24, expected one of: 1, 2, ...").
[[nodiscard]] support::Result<BaseDirectory> parse_base_directory(const nlohmann::json& value);

// The path resolver: the base directories of this application, as page path text (see
// page_text.h for how a Linux folder appears). Asks the known folders afresh on every call.
class BaseDirectories {
 public:
  static constexpr std::string_view kServiceName = "base directories";
  BaseDirectories(const platform::KnownFolders& folders, std::string identifier)
      : folders_(folders), identifier_(std::move(identifier)) {}

  // The directory itself; "unknown path" when this platform has none or the system cannot say.
  [[nodiscard]] support::Result<std::string> directory(BaseDirectory directory) const;

  // `path` resolved against the directory, by the joining rule of Windows paths: an absolute
  // `path` or one with a drive replaces the directory, one with a root keeps only its drive, an
  // empty one adds a trailing "\". Below the executable's folder (resource) the path is first
  // rewritten so that it cannot leave it: prefixes go, a root becomes "_root_", ".." becomes
  // "_up_". Nothing is created, checked or normalised.
  [[nodiscard]] support::Result<std::string> resolve(
      BaseDirectory directory, std::optional<std::string_view> path = std::nullopt) const;

  // The process's current directory as page text, or "failed to read current dir: {}".
  [[nodiscard]] support::Result<std::string> current_directory() const;

  [[nodiscard]] const std::string& identifier() const { return identifier_; }

 private:
  const platform::KnownFolders& folders_;
  std::string identifier_;
};

// The operation the fs set's "baseDir" shares with resolve_directory: `path` against `directory`.
[[nodiscard]] inline support::Result<std::string> resolve_base_directory(
    const BaseDirectories& directories, BaseDirectory directory,
    std::optional<std::string_view> path = std::nullopt) {
  return directories.resolve(directory, path);
}

}  // namespace orvel::sets::path

namespace orvel::ipc {
template <>
struct ArgumentType<sets::path::BaseDirectory> {
  static support::Result<sets::path::BaseDirectory> convert(const nlohmann::json& value) {
    return sets::path::parse_base_directory(value);
  }
};
}  // namespace orvel::ipc
