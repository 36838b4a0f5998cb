#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace orvel::acl {

// Every map of the permission data orders its keys byte by byte, a shorter prefix first: what
// std::string's operator< does (char_traits<char> compares as unsigned char).
template <class T>
using OrderedMap = std::map<std::string, T, std::less<>>;

// Stores `value` under `key`. An equal key keeps its place and gets the new value; the value it
// held is returned.
template <class T>
std::optional<T> insert_entry(OrderedMap<T>& map, std::string key, T value) {
  const auto found = map.find(key);
  if (found == map.end()) {
    map.emplace(std::move(key), std::move(value));
    return std::nullopt;
  }
  return std::exchange(found->second, std::move(value));
}

// A scope entry or a part of one: null, boolean, number (64-bit integer or double), text, list,
// map. The containers hold ScopeValue before it is complete; libstdc++ (the library of both the
// Linux and the mingw-w64 build) supports that for std::vector by the standard and for std::map
// in practice.
struct ScopeValue {
  using List = std::vector<ScopeValue>;
  using Map = OrderedMap<ScopeValue>;
  using Variant = std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, List, Map>;

  Variant value;

  friend bool operator==(const ScopeValue&, const ScopeValue&) = default;
};

// Conversion for nlohmann-json (found by argument-dependent lookup: `nlohmann::json j = value;`).
// nlohmann::json keeps its objects in a std::map<std::string, json, std::less<>>, which is the
// same byte order as ScopeValue::Map, so the stored key order survives without ordered_json, and
// the result is the json type that the command sets read their arguments into. A double that is
// not finite becomes a JSON number nlohmann cannot write as such; it serialises as null.
inline void to_json(nlohmann::json& out, const ScopeValue& value) {
  std::visit(
      [&out](const auto& alternative) {
        using T = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          out = nullptr;
        } else if constexpr (std::is_same_v<T, ScopeValue::List>) {
          out = nlohmann::json::array();
          for (const ScopeValue& item : alternative) out.push_back(nlohmann::json(item));
        } else if constexpr (std::is_same_v<T, ScopeValue::Map>) {
          out = nlohmann::json::object();
          for (const auto& [key, item] : alternative) out.emplace(key, nlohmann::json(item));
        } else {
          out = alternative;
        }
      },
      value.value);
}

// Commands that a permission allows and denies, by bare command name ("version").
struct PermissionCommands {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  friend bool operator==(const PermissionCommands&, const PermissionCommands&) = default;
};

// Scope entries a permission adds to its set's scope. Absent and empty differ: absent adds nothing.
struct PermissionScope {
  std::optional<std::vector<ScopeValue>> allow;
  std::optional<std::vector<ScopeValue>> deny;
  friend bool operator==(const PermissionScope&, const PermissionScope&) = default;
};

// One named permission of one set, such as "allow-version" of "core:app".
struct Permission {
  std::string identifier;  // its key in the manifest; never contains ':'
  PermissionCommands commands;
  PermissionScope scope;
  std::optional<std::string> description;
  std::optional<std::vector<std::uint8_t>> platforms;  // one byte per target platform
  std::optional<std::uint64_t> version;                // positive when present
  friend bool operator==(const Permission&, const Permission&) = default;
};

// A named group of permissions. Members are identifiers of the same manifest (a permission or a
// set) or permission identifiers of other manifests ("core:path:default").
struct PermissionSet {
  std::string identifier;  // its key in the manifest; never contains ':'
  std::string description;
  std::vector<std::string> permissions;  // in the order the data gives
  friend bool operator==(const PermissionSet&, const PermissionSet&) = default;
};

// Everything one set ("core:app", "fs", ...) defines.
struct PermissionManifest {
  std::optional<PermissionSet> default_set;  // granted by "<set name>:default"; not in `sets`
  OrderedMap<Permission> permissions;
  OrderedMap<PermissionSet> sets;
  std::optional<nlohmann::json> scope_schema;
  friend bool operator==(const PermissionManifest&, const PermissionManifest&) = default;
};

// Set name ("core", "core:app", "dialog", ...) to its manifest.
using ManifestMap = OrderedMap<PermissionManifest>;

// The identifier of every manifest's default set.
inline constexpr std::string_view kDefaultSetIdentifier = "default";

// A permission identifier taken apart: "core:path:default" is set "core:path", identifier
// "default". Both views point into the text that was split.
struct PermissionIdentifier {
  std::string_view set_name;
  std::string_view identifier;
  friend constexpr bool operator==(const PermissionIdentifier&,
                                   const PermissionIdentifier&) = default;
};

// Set names may contain ':' and identifiers never do, so the split is at the last ':'. A text
// without ':' is not a permission identifier but a bare member of a set.
[[nodiscard]] constexpr std::optional<PermissionIdentifier> split_permission_identifier(
    std::string_view text) {
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return PermissionIdentifier{text.substr(0, colon), text.substr(colon + 1)};
}

namespace detail {
constexpr std::string prefixed_kebab(std::string_view prefix, std::string_view command) {
  std::string name;
  name.reserve(prefix.size() + command.size());
  name.append(prefix).append(command);
  for (std::size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] == '_') name[i] = '-';
  }
  return name;
}
}  // namespace detail

// The per-command permissions of a bare command: "set_title" gives "allow-set-title" and
// "deny-set-title".
[[nodiscard]] constexpr std::string allow_permission_name(std::string_view command) {
  return detail::prefixed_kebab("allow-", command);
}
[[nodiscard]] constexpr std::string deny_permission_name(std::string_view command) {
  return detail::prefixed_kebab("deny-", command);
}

// The key under which the page calls a command: "plugin:", the set name without "core:", '|',
// the bare command ("core:app", "version" gives "plugin:app|version").
[[nodiscard]] constexpr std::string command_key(std::string_view set_name,
                                                std::string_view command) {
  constexpr std::string_view kCorePrefix = "core:";
  if (set_name.starts_with(kCorePrefix)) set_name.remove_prefix(kCorePrefix.size());
  std::string key = "plugin:";
  key.append(set_name);
  key.push_back('|');
  key.append(command);
  return key;
}

}  // namespace orvel::acl
