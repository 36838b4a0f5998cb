#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "acl/permission.h"

// The vocabulary of the compiled-in permission tables, and the form they expand to. Everything
// here works in constant expressions, so the static_asserts of the tables check exactly what
// build_manifest_map() turns into records.
// Clang before 17 cannot evaluate libstdc++'s std::string in a constant expression (it refuses
// the writes a new string makes into its local buffer). There the checks that expand the tables at
// compile time are left out; GCC, which builds the product and the tests, runs them.
#if defined(__clang__) && defined(__GLIBCXX__) && __clang_major__ < 17
#define ORVEL_EXPAND_TABLES_AT_COMPILE_TIME 0
#else
#define ORVEL_EXPAND_TABLES_AT_COMPILE_TIME 1
#endif

namespace orvel::acl::manifests {

using Name = std::string_view;

// ---- cells of the tables ---------------------------------------------------------------------

// A cell saying that the permission does not exist.
struct NoPermission {};
inline constexpr NoPermission kNoPermission{};

// Not constexpr: a table whose cell holds more names than its column allows fails to compile.
inline void names_exceed_column() {}

// A list of names written in place in a table row, such as {"write_file", "open", "write"}.
template <std::size_t N>
class Names {
 public:
  constexpr Names() = default;
  constexpr Names(std::initializer_list<Name> names) {  // NOLINT: written as a braced cell
    if (names.size() > N) names_exceed_column();
    for (const Name name : names) names_[size_++] = name;
  }
  constexpr Names(NoPermission) : exists_(false) {}  // NOLINT: written as a cell

  [[nodiscard]] constexpr bool exists() const { return exists_; }
  [[nodiscard]] constexpr std::size_t size() const { return size_; }
  [[nodiscard]] constexpr const Name* begin() const { return names_.data(); }
  [[nodiscard]] constexpr const Name* end() const { return names_.data() + size_; }

 private:
  std::array<Name, N> names_{};
  std::size_t size_ = 0;
  bool exists_ = true;
};

// A scope entry as a table writes it: a map of one key to a text, {"url": "mailto:*"}.
struct ScopeEntryRow {
  Name key;
  Name text;
};

// A permission written out as one row: identifier, allowed and denied commands, scope entries
// (none means the permission has no scope list; the data has no empty one).
struct PermissionRow {
  Name identifier;
  Names<1> allow;
  Names<1> deny;
  std::span<const ScopeEntryRow> scope_allow = {};
};

// A set whose permissions are all per-command permissions: for each command, "allow-" then, after
// all of those, "deny-" (rule in permission.h). Commands stand in the key order of their
// permissions.
struct PerCommandTable {
  Name set_name;
  std::span<const Name> commands;
  std::span<const Name> default_set;
};

// ---- the expanded form -----------------------------------------------------------------------

struct ScopeEntryData {
  Name key;
  std::string text;
  friend constexpr bool operator==(const ScopeEntryData&, const ScopeEntryData&) = default;
};

struct PermissionData {
  std::string identifier;
  std::vector<Name> allow;
  std::vector<Name> deny;
  std::optional<std::vector<ScopeEntryData>> scope_allow;
};

struct SetData {
  std::string identifier;
  std::vector<std::string> members;
};

// One manifest, its permissions and sets in the order they are inserted.
struct ManifestData {
  Name set_name;
  std::vector<Name> default_set;
  std::vector<PermissionData> permissions;
  std::vector<SetData> sets;
};

// ---- expansion -------------------------------------------------------------------------------

[[nodiscard]] constexpr std::string concat(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  std::string text;
  text.reserve(size);
  for (const std::string_view part : parts) text.append(part);
  return text;
}

[[nodiscard]] constexpr ManifestData per_command_manifest(const PerCommandTable& table) {
  ManifestData manifest{
      table.set_name, {table.default_set.begin(), table.default_set.end()}, {}, {}};
  manifest.permissions.reserve(2 * table.commands.size());
  for (const Name command : table.commands) {
    manifest.permissions.push_back({allow_permission_name(command), {command}, {}, std::nullopt});
  }
  for (const Name command : table.commands) {
    manifest.permissions.push_back({deny_permission_name(command), {}, {command}, std::nullopt});
  }
  return manifest;
}

[[nodiscard]] constexpr PermissionData permission_from_row(const PermissionRow& row) {
  PermissionData permission{std::string(row.identifier),
                            {row.allow.begin(), row.allow.end()},
                            {row.deny.begin(), row.deny.end()},
                            std::nullopt};
  if (!row.scope_allow.empty()) {
    permission.scope_allow.emplace();
    for (const ScopeEntryRow& entry : row.scope_allow) {
      permission.scope_allow->push_back({entry.key, std::string(entry.text)});
    }
  }
  return permission;
}

[[nodiscard]] constexpr ManifestData row_manifest(Name set_name,
                                                  std::span<const PermissionRow> rows,
                                                  std::span<const Name> default_set) {
  ManifestData manifest{set_name, {default_set.begin(), default_set.end()}, {}, {}};
  manifest.permissions.reserve(rows.size());
  for (const PermissionRow& row : rows) manifest.permissions.push_back(permission_from_row(row));
  return manifest;
}

}  // namespace orvel::acl::manifests
