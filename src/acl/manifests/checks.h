#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <ranges>
#include <span>
#include <string_view>
#include <vector>

#include "acl/manifests/table.h"
#include "acl/permission.h"

// Compile-time checks of the permission tables, for static_assert. Each answers one question, so
// that a failing assertion says which rule a typo broke.
namespace orvel::acl::manifests {

// Byte order, a shorter prefix first, with no key twice.
template <std::ranges::forward_range R, class Projection = std::identity>
[[nodiscard]] constexpr bool strictly_ascending(const R& range, Projection projection = {}) {
  const auto not_before = [](const auto& a, const auto& b) { return !(a < b); };
  return std::ranges::adjacent_find(range, not_before, projection) == std::ranges::end(range);
}

template <std::ranges::input_range R>
[[nodiscard]] constexpr bool contains(const R& range, std::string_view name) {
  return std::ranges::any_of(range, [name](const auto& item) { return item == name; });
}

template <std::ranges::forward_range R>
[[nodiscard]] constexpr bool all_distinct(const R& range) {
  for (auto it = std::ranges::begin(range); it != std::ranges::end(range); ++it) {
    if (std::ranges::find(std::ranges::next(it), std::ranges::end(range), *it) !=
        std::ranges::end(range)) {
      return false;
    }
  }
  return true;
}

[[nodiscard]] constexpr bool printable_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// ---- tables ----------------------------------------------------------------------------------

// Whether `name` is `prefix` and `command` with '_' turned into '-' (the per-command rule),
// compared without building the name.
[[nodiscard]] constexpr bool is_permission_of(std::string_view name, std::string_view prefix,
                                              std::string_view command) {
  if (name.size() != prefix.size() + command.size() || !name.starts_with(prefix)) return false;
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (name[prefix.size() + i] != (command[i] == '_' ? '-' : command[i])) return false;
  }
  return true;
}

// Key order of the permissions of two commands.
[[nodiscard]] constexpr bool permission_key_less(std::string_view a, std::string_view b) {
  const auto kebab = [](char c) { return static_cast<unsigned char>(c == '_' ? '-' : c); };
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (kebab(a[i]) != kebab(b[i])) return kebab(a[i]) < kebab(b[i]);
  }
  return a.size() < b.size();
}

// The commands stand in the key order of their permissions, and the default set names distinct
// allow-permissions of those commands.
[[nodiscard]] constexpr bool well_formed(const PerCommandTable& table) {
  for (std::size_t i = 1; i < table.commands.size(); ++i) {
    if (!permission_key_less(table.commands[i - 1], table.commands[i])) return false;
  }
  for (const Name member : table.default_set) {
    const bool exists = std::ranges::any_of(table.commands, [member](Name command) {
      return is_permission_of(member, "allow-", command);
    });
    if (!exists) return false;
  }
  return all_distinct(table.default_set);
}

// The rows stand in key order and use only the set's commands; a row named after a command by the
// per-command rule allows, or denies, exactly that command; the default set names distinct rows.
[[nodiscard]] constexpr bool well_formed(std::span<const PermissionRow> rows,
                                         std::span<const Name> commands,
                                         std::span<const Name> default_set) {
  const auto is_only = [](const Names<1>& names, Name command) {
    return names.size() == 1 && *names.begin() == command;
  };
  for (const PermissionRow& row : rows) {
    const auto known = [commands](Name command) { return contains(commands, command); };
    if (!std::ranges::all_of(row.allow, known) || !std::ranges::all_of(row.deny, known)) {
      return false;
    }
    for (const Name command : commands) {
      if (is_permission_of(row.identifier, "allow-", command) &&
          !(is_only(row.allow, command) && row.deny.size() == 0)) {
        return false;
      }
      if (is_permission_of(row.identifier, "deny-", command) &&
          !(is_only(row.deny, command) && row.allow.size() == 0)) {
        return false;
      }
    }
  }
  const auto identifiers = rows | std::views::transform(&PermissionRow::identifier);
  const bool members_exist = std::ranges::all_of(
      default_set, [&identifiers](Name member) { return contains(identifiers, member); });
  return strictly_ascending(identifiers) && members_exist && all_distinct(default_set);
}

// ---- expanded manifests ----------------------------------------------------------------------

// Binary searches: the identifiers are in key order, which inserted_in_key_order() checks.
[[nodiscard]] constexpr bool names_permission(const ManifestData& manifest, std::string_view name) {
  return std::ranges::binary_search(manifest.permissions, name, std::less<>{},
                                    &PermissionData::identifier);
}

[[nodiscard]] constexpr bool names_set(const ManifestData& manifest, std::string_view name) {
  return std::ranges::binary_search(manifest.sets, name, std::less<>{}, &SetData::identifier);
}

// Permissions and sets are inserted in ascending key order, so no insertion replaces another.
[[nodiscard]] constexpr bool inserted_in_key_order(const ManifestData& manifest) {
  return strictly_ascending(manifest.permissions, &PermissionData::identifier) &&
         strictly_ascending(manifest.sets, &SetData::identifier);
}

// Identifiers are non-empty, free of ':', never "default", and no permission shares its name with
// a set, so a member names one thing only.
[[nodiscard]] constexpr bool identifiers_unambiguous(const ManifestData& manifest) {
  const auto good = [](std::string_view identifier) {
    return !identifier.empty() && identifier.find(':') == std::string_view::npos &&
           identifier != kDefaultSetIdentifier;
  };
  for (const PermissionData& permission : manifest.permissions) {
    if (!good(permission.identifier)) return false;
  }
  for (const SetData& set : manifest.sets) {
    if (!good(set.identifier) || names_permission(manifest, set.identifier)) return false;
  }
  return true;
}

// Every text of the data (identifiers, commands, members, scope entries) is printable ASCII.
[[nodiscard]] constexpr bool printable_texts(const ManifestData& manifest) {
  bool printable = printable_ascii(manifest.set_name);
  for (const Name member : manifest.default_set) printable = printable && printable_ascii(member);
  for (const PermissionData& permission : manifest.permissions) {
    printable = printable && printable_ascii(permission.identifier);
    for (const Name command : permission.allow) printable = printable && printable_ascii(command);
    for (const Name command : permission.deny) printable = printable && printable_ascii(command);
    if (!permission.scope_allow) continue;
    for (const ScopeEntryData& entry : *permission.scope_allow) {
      printable = printable && printable_ascii(entry.key) && printable_ascii(entry.text);
    }
  }
  for (const SetData& set : manifest.sets) {
    printable = printable && printable_ascii(set.identifier);
    for (const std::string& member : set.members) printable = printable && printable_ascii(member);
  }
  return printable;
}

// A member without ':' names a permission or set of its own manifest. One with ':' (the umbrella
// set "core" has them) names the default set of another manifest, each at most once.
[[nodiscard]] constexpr bool members_resolve(const ManifestData& manifest,
                                             std::span<const Name> set_names) {
  const auto local = [&manifest](std::string_view member) {
    return names_permission(manifest, member) || names_set(manifest, member);
  };
  std::vector<std::string_view> foreign;
  for (const Name member : manifest.default_set) {
    const auto split = split_permission_identifier(member);
    if (!split) {
      if (!local(member)) return false;
      continue;
    }
    if (split->identifier != kDefaultSetIdentifier || split->set_name == manifest.set_name ||
        !contains(set_names, split->set_name)) {
      return false;
    }
    foreign.push_back(split->set_name);
  }
  for (const SetData& set : manifest.sets) {
    if (!std::ranges::all_of(set.members, local)) return false;
  }
  return all_distinct(foreign);
}

// A permission allows or denies commands, or carries scope entries, never both; so every scope
// entry goes to its set's global scope and no command grant carries one of its own.
[[nodiscard]] constexpr bool scopes_without_commands(const ManifestData& manifest) {
  return std::ranges::all_of(manifest.permissions, [](const PermissionData& permission) {
    return !permission.scope_allow || (permission.allow.empty() && permission.deny.empty());
  });
}

[[nodiscard]] constexpr std::size_t scope_carrying_permissions(const ManifestData& manifest) {
  return static_cast<std::size_t>(std::ranges::count_if(
      manifest.permissions, [](const PermissionData& p) { return p.scope_allow.has_value(); }));
}

[[nodiscard]] constexpr std::size_t scope_entries(const ManifestData& manifest) {
  std::size_t total = 0;
  for (const PermissionData& permission : manifest.permissions) {
    if (permission.scope_allow) total += permission.scope_allow->size();
  }
  return total;
}

}  // namespace orvel::acl::manifests
