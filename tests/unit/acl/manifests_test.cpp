/*
 * Checks the manifest map from build_manifest_map against fixed facts. These include the manifest
 * names, their order and their counts; the order of default-set members; byte-ordered keys;
 * permissions whose commands break the one-command-per-permission naming; and which permissions
 * carry scope entries. The helpers share one map built on first use and look up manifests and
 * permissions with at(). Further tests cover the naming helpers (identifier splitting, allow and
 * deny names, command keys), OrderedMap insertion and ScopeValue's conversion to JSON.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl/manifest_map.h"
#include "acl/permission.h"

namespace orvel::acl {
namespace {

using Names = std::vector<std::string>;

// A function-local static, built once on first call and shared by every test in the file.
const ManifestMap& all_manifests() {
  static const ManifestMap map = build_manifest_map();
  return map;
}

const PermissionManifest& manifest(std::string_view set_name) {
  return all_manifests().at(std::string(set_name));
}

const Permission& permission(std::string_view set_name, std::string_view identifier) {
  return manifest(set_name).permissions.at(std::string(identifier));
}

// The path texts of a permission's scope entries; every entry must be {"path": text}.
Names scope_paths(const Permission& permission) {
  Names paths;
  if (!permission.scope.allow) return paths;
  for (const ScopeValue& entry : *permission.scope.allow) {
    const auto* map = std::get_if<ScopeValue::Map>(&entry.value);
    EXPECT_TRUE(map != nullptr && map->size() == 1 && map->contains("path"))
        << permission.identifier;
    if (map == nullptr || !map->contains("path")) continue;
    const auto* text = std::get_if<std::string>(&map->at("path").value);
    EXPECT_NE(text, nullptr) << permission.identifier;
    if (text != nullptr) paths.push_back(*text);
  }
  return paths;
}

TEST(Manifests, FourteenManifestsInBuildOrderWithTheirCounts) {
  struct Counts {
    std::string_view set_name;
    std::size_t permissions;
    std::size_t sets;
    std::size_t default_members;
  };
  const std::vector<Counts> expected = {
      {"core", 0, 0, 9},           {"core:app", 30, 0, 8},   {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5},    {"core:menu", 44, 0, 22}, {"core:path", 16, 0, 8},
      {"core:resources", 2, 0, 1}, {"core:tray", 24, 0, 12}, {"core:webview", 36, 0, 4},
      {"core:window", 156, 0, 28}, {"dialog", 10, 0, 3},     {"fs", 140, 151, 3},
      {"opener", 7, 0, 3},         {"shell", 10, 0, 1},
  };
  ASSERT_EQ(all_manifests().size(), expected.size());

  std::size_t permissions = 0;
  std::size_t sets = 0;
  std::size_t scope_carrying = 0;
  std::size_t scope_entries = 0;
  // The map is walked in step with the expected rows, so a wrong name, order or count each shows
  // at its row.
  auto it = all_manifests().begin();
  for (const Counts& counts : expected) {
    const auto& [set_name, data] = *it++;
    EXPECT_EQ(set_name, counts.set_name);
    EXPECT_EQ(data.permissions.size(), counts.permissions) << set_name;
    EXPECT_EQ(data.sets.size(), counts.sets) << set_name;
    ASSERT_TRUE(data.default_set.has_value()) << set_name;
    EXPECT_EQ(data.default_set->permissions.size(), counts.default_members) << set_name;
    permissions += data.permissions.size();
    sets += data.sets.size();
    for (const auto& [identifier, p] : data.permissions) {
      if (p.scope.allow) {
        ++scope_carrying;
        scope_entries += p.scope.allow->size();
      }
    }
  }
  // 0+30+8+10+44+16+2+24+36+156+10+140+7+10 = 493 permissions. All 151 sets are in fs. The 76
  // scope-carrying permissions are the 75 fs scope- permissions plus opener's one.
  EXPECT_EQ(permissions, 493u);
  EXPECT_EQ(sets, 151u);
  EXPECT_EQ(scope_carrying, 76u);
  EXPECT_EQ(scope_entries, 149u);
}

// core has only a default set, and its members are full identifiers with colons, so each one
// resolves through its own manifest.
TEST(Manifests, CoreDefaultSetGrantsTheCoreSetsDefaultSetsInItsOwnOrder) {
  const PermissionManifest& core = manifest("core");
  EXPECT_TRUE(core.permissions.empty());
  EXPECT_TRUE(core.sets.empty());
  ASSERT_TRUE(core.default_set.has_value());
  EXPECT_EQ(core.default_set->permissions,
            (Names{"core:path:default", "core:event:default", "core:window:default",
                   "core:webview:default", "core:app:default", "core:image:default",
                   "core:resources:default", "core:menu:default", "core:tray:default"}));
}

TEST(Manifests, DefaultSetsKeepTheirListedOrder) {
  EXPECT_EQ(manifest("core:app").default_set->permissions,
            (Names{"allow-version", "allow-name", "allow-wevra-version", "allow-identifier",
                   "allow-bundle-type", "allow-register-listener", "allow-remove-listener",
                   "allow-supports-multiple-windows"}));
  EXPECT_EQ(manifest("core:webview").default_set->permissions,
            (Names{"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
                   "allow-internal-toggle-devtools"}));
  EXPECT_EQ(manifest("dialog").default_set->permissions,
            (Names{"allow-message", "allow-save", "allow-open"}));
  EXPECT_EQ(manifest("opener").default_set->permissions,
            (Names{"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"}));
  EXPECT_EQ(manifest("shell").default_set->permissions, (Names{"allow-open"}));
  EXPECT_EQ(
      manifest("fs").default_set->permissions,
      (Names{"create-app-specific-dirs", "read-app-specific-dirs-recursive", "deny-default"}));
  const Names& window = manifest("core:window").default_set->permissions;
  EXPECT_EQ(window.front(), "allow-get-all-windows");
  EXPECT_EQ(window.back(), "allow-internal-toggle-maximize");
}

// "default" exists only as default_set, never as a permission or set key, and no set key is also a
// permission key. Every record has an empty description string, and none carries the optional
// description, platforms, version, deny scope or scope schema.
TEST(Manifests, RecordsCarryNoOptionalFieldTheDataLeavesOut) {
  for (const auto& [set_name, data] : all_manifests()) {
    ASSERT_TRUE(data.default_set.has_value()) << set_name;
    EXPECT_EQ(data.default_set->identifier, "default") << set_name;
    EXPECT_EQ(data.default_set->description, "") << set_name;
    EXPECT_FALSE(data.scope_schema.has_value()) << set_name;
    EXPECT_FALSE(data.permissions.contains("default")) << set_name;
    EXPECT_FALSE(data.sets.contains("default")) << set_name;
    for (const auto& [key, p] : data.permissions) {
      EXPECT_EQ(p.identifier, key) << set_name;
      EXPECT_FALSE(p.description || p.platforms || p.version || p.scope.deny) << set_name << key;
    }
    for (const auto& [key, set] : data.sets) {
      EXPECT_EQ(set.identifier, key) << set_name;
      EXPECT_EQ(set.description, "") << set_name << key;
      EXPECT_FALSE(data.permissions.contains(key)) << set_name << key;
    }
  }
}

// Keys compare byte by byte, and '-' sorts below every letter. So allow-emit precedes
// allow-emit-to, allow-set-as-window-menu precedes allow-set-as-windows-menu-for-nsapp, and
// scope-app-recursive precedes scope-appcache.
TEST(Manifests, KeysRunInByteOrderShorterPrefixFirst) {
  struct Neighbours {
    std::string_view set_name;
    std::string_view key;
    std::string_view next;  // empty: `key` is the last one
  };
  const Neighbours permissions[] = {
      {"core:event", "allow-emit", "allow-emit-to"},
      {"core:event", "deny-unlisten", ""},
      {"core:app", "allow-version", "allow-wevra-version"},
      {"core:app", "deny-version", "deny-wevra-version"},
      {"core:app", "deny-wevra-version", ""},
      {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
      {"core:menu", "deny-set-as-window-menu", "deny-set-as-windows-menu-for-nsapp"},
      {"core:resources", "allow-close", "deny-close"},
      {"core:window", "allow-inner-size", "allow-internal-toggle-maximize"},
      {"core:window", "allow-internal-toggle-maximize", "allow-is-always-on-top"},
      {"core:window", "allow-is-maximizable", "allow-is-maximized"},
      {"core:window", "allow-is-minimizable", "allow-is-minimized"},
      {"core:window", "allow-set-size", "allow-set-size-constraints"},
      {"core:window", "allow-set-size-constraints", "allow-set-skip-taskbar"},
      {"core:window", "allow-set-title", "allow-set-title-bar-style"},
      {"core:window", "allow-theme", "allow-title"},
      {"core:window", "allow-title", "allow-toggle-maximize"},
      {"core:window", "deny-unminimize", ""},
      {"opener", "allow-default-urls", "allow-open-path"},
      {"fs", "allow-write-text-file", "create-app-specific-dirs"},
      {"fs", "create-app-specific-dirs", "deny-copy-file"},
      {"fs", "scope-app-recursive", "scope-appcache"},
      {"fs", "write-files", ""},
  };
  // An ASSERT inside the lambda returns only from the lambda, so a missing key stops just that
  // row. next is compared with an empty view when the key is last.
  const auto check = [](const auto& map, const Neighbours& n) {
    const auto found = map.find(n.key);
    ASSERT_NE(found, map.end()) << n.set_name << " " << n.key;
    const auto next = std::next(found);
    EXPECT_EQ(next == map.end() ? std::string_view() : std::string_view(next->first), n.next)
        << n.set_name << " " << n.key;
  };
  for (const Neighbours& n : permissions) check(manifest(n.set_name).permissions, n);
  EXPECT_EQ(manifest("core:resources").permissions.begin()->first, "allow-close");
  EXPECT_EQ(manifest("opener").permissions.begin()->first, "allow-default-urls");
  EXPECT_EQ(manifest("fs").permissions.begin()->first, "allow-copy-file");

  const Neighbours fs_sets[] = {
      {"fs", "allow-app-meta", "allow-app-meta-recursive"},
      {"fs", "allow-app-meta-recursive", "allow-app-read"},
      {"fs", "allow-app-write-recursive", "allow-appcache-meta"},
      {"fs", "allow-temp-write-recursive", "allow-template-meta"},
      {"fs", "allow-video-write-recursive", "deny-default"},
      {"fs", "deny-default", ""},
  };
  for (const Neighbours& n : fs_sets) check(manifest("fs").sets, n);
  EXPECT_EQ(manifest("fs").sets.begin()->first, "allow-app-meta");
}

// These rows grant or deny commands other than the single command their name suggests, such as
// dialog's ask and confirm acting on message. Some have no commands at all. The last two rows
// check the hyphenated naming for long command names.
TEST(Manifests, PermissionsOutsideThePerCommandRule) {
  struct Row {
    std::string_view set_name;
    std::string_view identifier;
    Names allow;
    Names deny;
  };
  const Row rows[] = {
      {"dialog", "allow-ask", {"message"}, {}},
      {"dialog", "allow-confirm", {"message"}, {}},
      {"dialog", "deny-ask", {}, {"message"}},
      {"dialog", "deny-confirm", {}, {"message"}},
      {"opener", "allow-default-urls", {}, {}},
      {"fs",
       "allow-read-text-file-lines",
       {"read_text_file_lines", "read_text_file_lines_next"},
       {}},
      {"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}},
      {"fs", "allow-write-file", {"write_file", "open", "write"}, {}},
      {"fs", "deny-write-file", {}, {"write_file"}},
      {"fs", "deny-webview-data-linux", {}, {}},
      {"fs", "deny-webview-data-windows", {}, {}},
      {"fs", "scope", {}, {}},
      {"fs", "create-app-specific-dirs", {"mkdir", "scope-app-index"}, {}},
      {"fs",
       "read-app-specific-dirs-recursive",
       {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "exists", "scope-app-recursive"},
       {}},
      {"fs",
       "read-all",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"},
       {}},
      // per-command permissions, for the kebab-case naming
      {"core:menu", "allow-set-as-help-menu-for-nsapp", {"set_as_help_menu_for_nsapp"}, {}},
      {"core:window", "deny-set-visible-on-all-workspaces", {}, {"set_visible_on_all_workspaces"}},
  };
  for (const Row& row : rows) {
    const Permission& p = permission(row.set_name, row.identifier);
    EXPECT_EQ(p.commands.allow, row.allow) << row.identifier;
    EXPECT_EQ(p.commands.deny, row.deny) << row.identifier;
    // Among these rows, only allow-default-urls carries scope entries.
    EXPECT_EQ(p.scope.allow.has_value(), row.identifier == "allow-default-urls") << row.identifier;
  }

  EXPECT_FALSE(manifest("fs").permissions.contains("allow-webview-data-linux"));
  EXPECT_FALSE(manifest("fs").permissions.contains("allow-webview-data-windows"));
  // No permission in any manifest allows a command named ask or confirm.
  for (const auto& [set_name, data] : all_manifests()) {
    for (const auto& [key, p] : data.permissions) {
      for (const std::string& command : p.commands.allow) {
        EXPECT_TRUE(command != "ask" && command != "confirm") << set_name << " " << key;
      }
    }
  }
}

TEST(Manifests, OpenerDefaultUrlsCarryTheOnlyScopeEntriesOutsideFs) {
  const Permission& urls = permission("opener", "allow-default-urls");
  ASSERT_TRUE(urls.scope.allow.has_value());
  EXPECT_FALSE(urls.scope.deny.has_value());
  EXPECT_EQ(nlohmann::json(*urls.scope.allow), nlohmann::json::parse(R"([
      {"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"));

  // Scope entries appear only on fs scope- permissions and on opener's allow-default-urls. Each
  // such list is non-empty and has no commands, which is what routes these permissions to a global
  // scope in the derivation.
  for (const auto& [set_name, data] : all_manifests()) {
    for (const auto& [key, p] : data.permissions) {
      const bool expected = (set_name == "fs" && key.starts_with("scope-")) ||
                            (set_name == "opener" && key == "allow-default-urls");
      EXPECT_EQ(p.scope.allow.has_value(), expected) << set_name << " " << key;
      if (p.scope.allow) {
        EXPECT_FALSE(p.scope.allow->empty()) << key;
        EXPECT_TRUE(p.commands.allow.empty() && p.commands.deny.empty()) << key;
      }
    }
  }
}

TEST(Manifests, FsScopePermissionsHoldPathVariablesAsText) {
  const struct {
    std::string_view identifier;
    Names paths;
  } rows[] = {
      {"scope-app",
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA", "$APPLOCALDATA/*",
        "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"scope-app-index", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
      {"scope-app-recursive",
       {"$APPCONFIG", "$APPCONFIG/**", "$APPDATA", "$APPDATA/**", "$APPLOCALDATA",
        "$APPLOCALDATA/**", "$APPCACHE", "$APPCACHE/**", "$APPLOG", "$APPLOG/**"}},
      {"scope-desktop-recursive", {"$DESKTOP", "$DESKTOP/**"}},
      {"scope-log", {"$LOG", "$LOG/*"}},
      {"scope-exe-index", {"$EXE"}},
      {"scope-template", {"$TEMPLATE", "$TEMPLATE/*"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(scope_paths(permission("fs", row.identifier)), row.paths) << row.identifier;
  }

  std::size_t scope_permissions = 0;
  for (const auto& [key, p] : manifest("fs").permissions) {
    if (!key.starts_with("scope-")) continue;
    ++scope_permissions;
    // App scopes cover five variables and the others cover one. -index scopes give one path per
    // variable and the rest give two. For example, scope-app-recursive gives 2 × 5 = 10 paths, and
    // scope-exe-index gives 1 × 1 = 1.
    const bool app = key.starts_with("scope-app-") || key == "scope-app";
    const std::size_t per_variable = key.ends_with("-index") ? 1 : 2;
    EXPECT_EQ(scope_paths(p).size(), per_variable * (app ? 5 : 1)) << key;
  }
  // 75 matches the 76 scope-carrying permissions minus opener's one.
  EXPECT_EQ(scope_permissions, 75u);
}

TEST(Manifests, FsSetsPairCompositesWithDirectoryScopes) {
  const PermissionManifest& fs = manifest("fs");
  // Every fs set has exactly two members: most pair a read, meta or write composite with a
  // directory scope, and deny-default pairs the two webview-data denials.
  for (const auto& [key, set] : fs.sets) EXPECT_EQ(set.permissions.size(), 2u) << key;

  const struct {
    std::string_view identifier;
    Names members;
  } rows[] = {
      {"allow-app-meta", {"read-meta", "scope-app-index"}},
      {"allow-appdata-read", {"read-all", "scope-appdata"}},
      {"allow-desktop-meta-recursive", {"read-meta", "scope-desktop-recursive"}},
      {"allow-exe-read", {"read-all", "scope-exe"}},
      {"allow-log-read", {"read-all", "scope-log"}},
      {"allow-temp-write", {"write-all", "scope-temp"}},
      {"allow-video-read-recursive", {"read-all", "scope-video-recursive"}},
      {"allow-video-write-recursive", {"write-all", "scope-video-recursive"}},
      {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(fs.sets.at(std::string(row.identifier)).permissions, row.members) << row.identifier;
  }
}

// Splitting at the last colon lets nested manifest names such as core:path keep their inner colon;
// text with no colon gives nullopt.
TEST(ManifestNaming, SplitsPermissionIdentifiersAtTheLastColon) {
  const struct {
    std::string_view text;
    std::optional<PermissionIdentifier> expected;
  } rows[] = {
      {"core:path:default", PermissionIdentifier{"core:path", "default"}},
      {"core:default", PermissionIdentifier{"core", "default"}},
      {"fs:allow-appdata-read", PermissionIdentifier{"fs", "allow-appdata-read"}},
      {"core:app:allow-version", PermissionIdentifier{"core:app", "allow-version"}},
      {"allow-version", std::nullopt},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(split_permission_identifier(row.text), row.expected) << row.text;
  }
}

// Permission names replace underscores with hyphens and add an allow- or deny- prefix. A command
// key drops the core: prefix, so core:app gives plugin:app|, and command text such as
// scope-app-index is kept unchanged.
TEST(ManifestNaming, PerCommandPermissionsAndCommandKeys) {
  EXPECT_EQ(allow_permission_name("set_as_help_menu_for_nsapp"),
            "allow-set-as-help-menu-for-nsapp");
  EXPECT_EQ(deny_permission_name("emit_to"), "deny-emit-to");
  EXPECT_EQ(allow_permission_name("close"), "allow-close");
  EXPECT_EQ(command_key("core:app", "version"), "plugin:app|version");
  EXPECT_EQ(command_key("core:window", "internal_toggle_maximize"),
            "plugin:window|internal_toggle_maximize");
  EXPECT_EQ(command_key("fs", "read_text_file"), "plugin:fs|read_text_file");
  EXPECT_EQ(command_key("fs", "scope-app-index"), "plugin:fs|scope-app-index");
}

// Upper-case Z sorts before lower-case letters, and the non-ASCII key sorts after z, so keys
// compare as unsigned bytes.
TEST(ManifestOrderedMap, ByteOrderAndReplacingInsertion) {
  OrderedMap<int> map;
  for (const char* key :
       {"core:app", "z", "\xC3\xA9", "core", "Z", "allow-emit-to", "allow-emit"}) {
    EXPECT_FALSE(insert_entry(map, key, 1).has_value()) << key;
  }
  Names keys;
  for (const auto& [key, value] : map) keys.push_back(key);
  EXPECT_EQ(keys, (Names{"Z", "allow-emit", "allow-emit-to", "core", "core:app", "z", "\xC3\xA9"}));

  // insert_entry returns the replaced value, or nothing for a new key. Replacing keeps both the
  // size of 7 and the key's position.
  EXPECT_EQ(insert_entry(map, "core", 2), 1);
  EXPECT_EQ(map.size(), 7u);
  EXPECT_EQ(map.at("core"), 2);
  EXPECT_EQ(std::next(map.begin(), 3)->first, "core");
}

// Map keys come out in byte order (B, a, a-b, b), and a default ScopeValue becomes null.
TEST(ManifestScopeValue, ConvertsToJsonVariantByVariantKeepingKeyOrder) {
  ScopeValue::Map map;
  map.emplace("b", ScopeValue{std::int64_t{1}});
  map.emplace("a", ScopeValue{1.5});
  map.emplace("a-b", ScopeValue{ScopeValue::List{ScopeValue{}, ScopeValue{true}}});
  map.emplace("B", ScopeValue{std::string("text")});
  const nlohmann::json json = ScopeValue{std::move(map)};

  EXPECT_EQ(json.dump(), R"({"B":"text","a":1.5,"a-b":[null,true],"b":1})");
  EXPECT_TRUE(json.at("b").is_number_integer());
  EXPECT_TRUE(json.at("a").is_number_float());
  // -9007199254740993 lies below -2^53, where a double cannot hold every integer, so an exact
  // round trip shows the integer is kept as an integer.
  EXPECT_EQ(nlohmann::json(ScopeValue{std::int64_t{-9007199254740993}}).get<std::int64_t>(),
            -9007199254740993);
  // Empty maps and lists still become an object and an array, not null.
  EXPECT_TRUE(nlohmann::json(ScopeValue{ScopeValue::Map{}}).is_object());
  EXPECT_TRUE(nlohmann::json(ScopeValue{ScopeValue::List{}}).is_array());
}

}  // namespace
}  // namespace orvel::acl
