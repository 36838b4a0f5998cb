#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "acl/manifests/checks.h"
#include "acl/manifests/table.h"

// The 140 permissions of the file-system set "fs", generated from three tables: per-command
// permissions, scope permissions per directory, and composite permissions. The literal list of
// identifiers below is the stored order they must come out in.
namespace orvel::acl::manifests {

// One row per kebab-case name k: what "allow-" k allows and what "deny-" k denies.
struct FsCommandRow {
  Name name;
  Names<3> allows;
  Names<1> denies;
};

// The directories a scope permission can name, each with its path variables in order.
struct FsScopeDirectory {
  Name name;
  Names<5> variables;
};

// The three scope permissions of a directory d: "scope-" d and a suffix. Each variable V gives the
// entry V, then V followed by `below` where there is one.
struct FsScopeShape {
  Name suffix;
  Name below;
};

// A permission that allows a list of commands. Two lists end with the name of a scope permission,
// which is resolved like a command and names none.
struct FsCompositeRow {
  Name identifier;
  Names<14> allows;
};

// clang-format off

inline constexpr auto kFsCommandPermissions = std::to_array<FsCommandRow>({
    // k                        "allow-" k allows             "deny-" k denies
    {"copy-file",               {"copy_file"},                {"copy_file"}},
    {"create",                  {"create"},                   {"create"}},
    {"exists",                  {"exists"},                   {"exists"}},
    {"fstat",                   {"fstat"},                    {"fstat"}},
    {"ftruncate",               {"ftruncate"},                {"ftruncate"}},
    {"lstat",                   {"lstat"},                    {"lstat"}},
    {"mkdir",                   {"mkdir"},                    {"mkdir"}},
    {"open",                    {"open"},                     {"open"}},
    {"read",                    {"read"},                     {"read"}},
    {"read-dir",                {"read_dir"},                 {"read_dir"}},
    {"read-file",               {"read_file"},                {"read_file"}},
    {"read-text-file",          {"read_text_file"},           {"read_text_file"}},
    {"read-text-file-lines",    {"read_text_file_lines", "read_text_file_lines_next"},
                                                              {"read_text_file_lines"}},
    {"read-text-file-lines-next", {"read_text_file_lines_next"}, {"read_text_file_lines_next"}},
    {"remove",                  {"remove"},                   {"remove"}},
    {"rename",                  {"rename"},                   {"rename"}},
    {"seek",                    {"seek"},                     {"seek"}},
    {"size",                    {"size"},                     {"size"}},
    {"start-accessing-security-scoped-resource",
                                {"start_accessing_security_scoped_resource"},
                                {"start_accessing_security_scoped_resource"}},
    {"stat",                    {"stat"},                     {"stat"}},
    {"stop-accessing-security-scoped-resource",
                                {"stop_accessing_security_scoped_resource"},
                                {"stop_accessing_security_scoped_resource"}},
    {"truncate",                {"truncate"},                 {"truncate"}},
    {"unwatch",                 {"unwatch"},                  {"unwatch"}},
    {"watch",                   {"watch"},                    {"watch"}},
    {"webview-data-linux",      kNoPermission,                {}},
    {"webview-data-windows",    kNoPermission,                {}},
    {"write",                   {"write"},                    {"write"}},
    {"write-file",              {"write_file", "open", "write"}, {"write_file"}},
    {"write-text-file",         {"write_text_file"},          {"write_text_file"}},
});

inline constexpr auto kFsScopeDirectories = std::to_array<FsScopeDirectory>({
    // d               path variables, in order
    {"app",            {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
    {"appcache",       {"$APPCACHE"}},
    {"appconfig",      {"$APPCONFIG"}},
    {"appdata",        {"$APPDATA"}},
    {"applocaldata",   {"$APPLOCALDATA"}},
    {"applog",         {"$APPLOG"}},
    {"audio",          {"$AUDIO"}},
    {"cache",          {"$CACHE"}},
    {"config",         {"$CONFIG"}},
    {"data",           {"$DATA"}},
    {"desktop",        {"$DESKTOP"}},
    {"document",       {"$DOCUMENT"}},
    {"download",       {"$DOWNLOAD"}},
    {"exe",            {"$EXE"}},
    {"font",           {"$FONT"}},
    {"home",           {"$HOME"}},
    {"localdata",      {"$LOCALDATA"}},
    {"log",            {"$LOG"}},  // not a path variable: stays a literal path component
    {"picture",        {"$PICTURE"}},
    {"public",         {"$PUBLIC"}},
    {"resource",       {"$RESOURCE"}},
    {"runtime",        {"$RUNTIME"}},
    {"temp",           {"$TEMP"}},
    {"template",       {"$TEMPLATE"}},
    {"video",          {"$VIDEO"}},
});

inline constexpr auto kFsScopeShapes = std::to_array<FsScopeShape>({
    // "scope-" d ...  entries per variable V: V, then V ...
    {"",               "/*"},   // the directory and what is directly inside it
    {"-index",         ""},     // the directory alone
    {"-recursive",     "/**"},  // the directory and everything below it
});

inline constexpr auto kFsCompositePermissions = std::to_array<FsCompositeRow>({
    {"create-app-specific-dirs", {"mkdir", "scope-app-index"}},
    {"read-all", {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
                  "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
                  "unwatch"}},
    {"read-app-specific-dirs-recursive", {"read_dir", "read_file", "read_text_file",
                                          "read_text_file_lines", "read_text_file_lines_next",
                                          "exists", "scope-app-recursive"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files", {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
                    "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {"scope", {}},
    {"write-all", {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate",
                   "write", "write_file", "write_text_file"}},
    {"write-files", {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
                     "write_file", "write_text_file"}},
});

// Every identifier, in the order the permissions are stored.
inline constexpr auto kFsPermissionIdentifiers = std::to_array<Name>({
    "allow-copy-file", "allow-create", "allow-exists", "allow-fstat", "allow-ftruncate",
    "allow-lstat", "allow-mkdir", "allow-open", "allow-read", "allow-read-dir", "allow-read-file",
    "allow-read-text-file", "allow-read-text-file-lines", "allow-read-text-file-lines-next",
    "allow-remove", "allow-rename", "allow-seek", "allow-size",
    "allow-start-accessing-security-scoped-resource", "allow-stat",
    "allow-stop-accessing-security-scoped-resource", "allow-truncate", "allow-unwatch",
    "allow-watch", "allow-write", "allow-write-file", "allow-write-text-file",
    "create-app-specific-dirs",
    "deny-copy-file", "deny-create", "deny-exists", "deny-fstat", "deny-ftruncate", "deny-lstat",
    "deny-mkdir", "deny-open", "deny-read", "deny-read-dir", "deny-read-file",
    "deny-read-text-file", "deny-read-text-file-lines", "deny-read-text-file-lines-next",
    "deny-remove", "deny-rename", "deny-seek", "deny-size",
    "deny-start-accessing-security-scoped-resource", "deny-stat",
    "deny-stop-accessing-security-scoped-resource", "deny-truncate", "deny-unwatch", "deny-watch",
    "deny-webview-data-linux", "deny-webview-data-windows", "deny-write", "deny-write-file",
    "deny-write-text-file",
    "read-all", "read-app-specific-dirs-recursive", "read-dirs", "read-files", "read-meta", "scope",
    "scope-app", "scope-app-index", "scope-app-recursive",
    "scope-appcache", "scope-appcache-index", "scope-appcache-recursive",
    "scope-appconfig", "scope-appconfig-index", "scope-appconfig-recursive",
    "scope-appdata", "scope-appdata-index", "scope-appdata-recursive",
    "scope-applocaldata", "scope-applocaldata-index", "scope-applocaldata-recursive",
    "scope-applog", "scope-applog-index", "scope-applog-recursive",
    "scope-audio", "scope-audio-index", "scope-audio-recursive",
    "scope-cache", "scope-cache-index", "scope-cache-recursive",
    "scope-config", "scope-config-index", "scope-config-recursive",
    "scope-data", "scope-data-index", "scope-data-recursive",
    "scope-desktop", "scope-desktop-index", "scope-desktop-recursive",
    "scope-document", "scope-document-index", "scope-document-recursive",
    "scope-download", "scope-download-index", "scope-download-recursive",
    "scope-exe", "scope-exe-index", "scope-exe-recursive",
    "scope-font", "scope-font-index", "scope-font-recursive",
    "scope-home", "scope-home-index", "scope-home-recursive",
    "scope-localdata", "scope-localdata-index", "scope-localdata-recursive",
    "scope-log", "scope-log-index", "scope-log-recursive",
    "scope-picture", "scope-picture-index", "scope-picture-recursive",
    "scope-public", "scope-public-index", "scope-public-recursive",
    "scope-resource", "scope-resource-index", "scope-resource-recursive",
    "scope-runtime", "scope-runtime-index", "scope-runtime-recursive",
    "scope-temp", "scope-temp-index", "scope-temp-recursive",
    "scope-template", "scope-template-index", "scope-template-recursive",
    "scope-video", "scope-video-index", "scope-video-recursive",
    "write-all", "write-files",
});

// clang-format on

// Two lists in key order merged into one.
[[nodiscard]] constexpr std::vector<PermissionData> merge_in_key_order(
    std::vector<PermissionData> a, std::vector<PermissionData> b) {
  std::vector<PermissionData> merged;
  merged.reserve(a.size() + b.size());
  auto next_a = a.begin();
  auto next_b = b.begin();
  while (next_a != a.end() || next_b != b.end()) {
    const bool take_a =
        next_b == b.end() || (next_a != a.end() && next_a->identifier < next_b->identifier);
    merged.push_back(std::move(take_a ? *next_a++ : *next_b++));
  }
  return merged;
}

// All 140 in stored order. Each table yields its permissions in key order (the tables are sorted),
// so merging the four runs gives the order of the whole map.
[[nodiscard]] constexpr std::vector<PermissionData> fs_permissions() {
  std::vector<PermissionData> allows;
  std::vector<PermissionData> denies;
  for (const FsCommandRow& row : kFsCommandPermissions) {
    if (row.allows.exists()) {
      allows.push_back(
          {concat({"allow-", row.name}), {row.allows.begin(), row.allows.end()}, {}, {}});
    }
    denies.push_back({concat({"deny-", row.name}), {}, {row.denies.begin(), row.denies.end()}, {}});
  }
  std::vector<PermissionData> scopes;
  for (const FsScopeDirectory& directory : kFsScopeDirectories) {
    for (const FsScopeShape& shape : kFsScopeShapes) {
      std::vector<ScopeEntryData> entries;
      for (const Name variable : directory.variables) {
        entries.push_back({"path", std::string(variable)});
        if (!shape.below.empty()) entries.push_back({"path", concat({variable, shape.below})});
      }
      scopes.push_back(
          {concat({"scope-", directory.name, shape.suffix}), {}, {}, std::move(entries)});
    }
  }
  std::vector<PermissionData> composites;
  for (const FsCompositeRow& row : kFsCompositePermissions) {
    composites.push_back(
        {std::string(row.identifier), {row.allows.begin(), row.allows.end()}, {}, {}});
  }
  return merge_in_key_order(merge_in_key_order(std::move(allows), std::move(denies)),
                            merge_in_key_order(std::move(composites), std::move(scopes)));
}

// ---- checks ----------------------------------------------------------------------------------

// A row's first allowed and its denied command are the snake-case form of its name; only the
// extra allowed commands and the missing permissions depart from the per-command rule.
[[nodiscard]] constexpr bool row_names_its_command(const FsCommandRow& row) {
  const auto named_by_row = [&row](Name command) {
    return is_permission_of(row.name, "", command);
  };
  const bool allows_ok =
      !row.allows.exists() || (row.allows.size() > 0 && named_by_row(*row.allows.begin()));
  const bool denies_ok =
      row.denies.size() == 0 || (row.denies.size() == 1 && named_by_row(*row.denies.begin()));
  return allows_ok && denies_ok;
}

// Composite permissions allow fs commands (those of the per-command rows) and, in two places, the
// name of a scope permission.
[[nodiscard]] constexpr bool composites_name_known_commands() {
  const auto is_command = [](Name name) {
    return std::ranges::any_of(kFsCommandPermissions, [name](const FsCommandRow& row) {
      return contains(row.allows, name);
    });
  };
  return std::ranges::all_of(kFsCompositePermissions, [&](const FsCompositeRow& row) {
    return std::ranges::all_of(row.allows, [&](Name name) {
      return is_command(name) ||
             (name.starts_with("scope-") && contains(kFsPermissionIdentifiers, name));
    });
  });
}

// A directory's variable is "$" and its name in capitals; "app" takes those of the "app..."
// directories.
[[nodiscard]] constexpr bool is_variable_of(Name variable, Name directory) {
  if (variable.size() != directory.size() + 1 || variable.front() != '$') return false;
  for (std::size_t i = 0; i < directory.size(); ++i) {
    const char c = directory[i];
    if (variable[i + 1] != (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c)) {
      return false;
    }
  }
  return true;
}

[[nodiscard]] constexpr bool variables_match_directories() {
  return std::ranges::all_of(kFsScopeDirectories, [](const FsScopeDirectory& directory) {
    if (directory.name != "app") {
      return directory.variables.size() == 1 &&
             is_variable_of(*directory.variables.begin(), directory.name);
    }
    return all_distinct(directory.variables) &&
           std::ranges::all_of(directory.variables, [](Name variable) {
             return std::ranges::any_of(
                 kFsScopeDirectories, [variable](const FsScopeDirectory& other) {
                   return other.name.starts_with("app") && other.name != "app" &&
                          is_variable_of(variable, other.name);
                 });
           });
  });
}

[[nodiscard]] constexpr bool fs_permissions_in_stored_order() {
  const std::vector<PermissionData> permissions = fs_permissions();
  return std::ranges::equal(permissions, kFsPermissionIdentifiers, {}, &PermissionData::identifier);
}

static_assert(kFsCommandPermissions.size() == 29 && kFsScopeDirectories.size() == 25 &&
              kFsCompositePermissions.size() == 9 && kFsPermissionIdentifiers.size() == 140);
static_assert(strictly_ascending(kFsCommandPermissions, &FsCommandRow::name));
static_assert(std::ranges::all_of(kFsCommandPermissions, row_names_its_command));
static_assert(strictly_ascending(kFsScopeDirectories, &FsScopeDirectory::name));
static_assert(variables_match_directories());
static_assert(strictly_ascending(kFsCompositePermissions, &FsCompositeRow::identifier));
static_assert(composites_name_known_commands());
static_assert(strictly_ascending(kFsPermissionIdentifiers));
#if ORVEL_EXPAND_TABLES_AT_COMPILE_TIME
static_assert(fs_permissions_in_stored_order(),
              "the tables do not generate exactly the listed identifiers");
#endif

}  // namespace orvel::acl::manifests
