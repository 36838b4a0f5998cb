/*
 * Rebuilds grants from the permission manifests with a local Resolver and compares them with the
 * compiled main-window access. Resolver::grant splits an identifier at its last colon, finds that
 * manifest, and walks default sets and named sets recursively. For each command key it counts how
 * often that key is allowed or denied. Permissions without commands instead append their scope
 * entries to their set's global scope. Identifiers that cannot be resolved are collected instead
 * of failing, so a test can assert that the list is empty. Helpers turn the counts and scopes into
 * comparable forms and build failure text that shows only the differences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "acl/access_authority.h"
#include "acl/manifest_map.h"
#include "acl/permission.h"

// The context build carries the main window's grants ready-made; nothing reads the manifests at run
// time. These tests derive the grants from the manifests and compare, so that a slip in either
// shows here.
namespace orvel::acl {
namespace {

using Names = std::vector<std::string>;

// Entries are concatenated in resolution order; duplicates are kept, since apply appends without
// checking.
struct GlobalScope {
  std::vector<ScopeValue> allow;
  std::vector<ScopeValue> deny;
};

// What resolving permission identifiers yields. Each reach of a command key adds one grant per
// origin of the capability, so a count of 2 means the key's grants appear twice.
struct Resolution {
  // Maps each command key to its number of reaches, with keys in byte order.
  OrderedMap<int> allowed;
  OrderedMap<int> denied;
  OrderedMap<GlobalScope> global_scopes;
  Names command_scoped;  // permissions with both commands and scope entries
  // Entries that named no known manifest, permission or set, or that nested past kMaxDepth.
  Names unresolved;
};

// Holds only a reference to the manifests, so they must outlive the resolver. result_ accumulates
// over every grant call.
class Resolver {
 public:
  explicit Resolver(const ManifestMap& manifests) : manifests_(manifests) {}

  // A permission identifier: the text before the last ':' names the manifest.
  void grant(std::string_view identifier, int depth = 0) {
    // An identifier without a colon gives no split and lands in unresolved, as does an unknown
    // manifest name. For example, core:app:allow-version splits into the manifest core:app and the
    // entry allow-version.
    const auto split = split_permission_identifier(identifier);
    const auto found = split ? manifests_.find(split->set_name) : manifests_.end();
    if (found == manifests_.end()) {
      result_.unresolved.emplace_back(identifier);
      return;
    }
    // The depth is carried on, so a chain of sets that names other manifests still counts toward
    // the limit.
    grant_in(found->first, found->second, split->identifier, depth);
  }

  [[nodiscard]] const Resolution& result() const { return result_; }

 private:
  // Bounds how deeply sets may nest, so a cycle among sets ends in unresolved entries instead of
  // endless recursion. Depths 0 to 8 resolve, which is nine levels.
  static constexpr int kMaxDepth = 8;

  // Within one manifest: "default" is its default set; any other name a permission, else a set.
  void grant_in(const std::string& set_name, const PermissionManifest& manifest,
                std::string_view name, int depth) {
    // "default" is checked before the permission and set tables; the manifest tests assert that no
    // permission or set uses that key, so the order does not hide an entry.
    if (depth > kMaxDepth) {
      result_.unresolved.emplace_back(name);
    } else if (name == kDefaultSetIdentifier && manifest.default_set) {
      grant_members(set_name, manifest, *manifest.default_set, depth);
    } else if (const auto p = manifest.permissions.find(name); p != manifest.permissions.end()) {
      apply(set_name, p->second);
    } else if (const auto set = manifest.sets.find(name); set != manifest.sets.end()) {
      grant_members(set_name, manifest, set->second, depth);
    } else {
      // Recorded with its manifest prefix, such as fs:nope, whereas the depth case records only
      // the bare name.
      result_.unresolved.push_back(set_name + ":" + std::string(name));
    }
  }

  // A set stands for its members in order; a member with ':' names another manifest's entry.
  void grant_members(const std::string& set_name, const PermissionManifest& manifest,
                     const PermissionSet& set, int depth) {
    for (const std::string& member : set.permissions) {
      // A member with a colon is a full identifier, such as core:path:default in core's default
      // set, and is resolved from the top. A bare member stays in this manifest.
      if (member.find(':') != std::string::npos) {
        grant(member, depth + 1);
      } else {
        grant_in(set_name, manifest, member, depth + 1);
      }
    }
  }

  // A permission with commands grants or denies them; one without adds its scope entries to its
  // set's global scope, which it creates if need be.
  void apply(const std::string& set_name, const Permission& permission) {
    const PermissionCommands& commands = permission.commands;
    // Scope entries on a permission that also has commands are not merged anywhere; the identifier
    // is only noted in command_scoped.
    if (!commands.allow.empty() || !commands.deny.empty()) {
      for (const std::string& command : commands.allow) {
        // operator[] starts a new key at zero, so the first reach gives a count of 1 and a second
        // reach gives 2.
        ++result_.allowed[command_key(set_name, command)];
      }
      for (const std::string& command : commands.deny) {
        ++result_.denied[command_key(set_name, command)];
      }
      if (permission.scope.allow || permission.scope.deny) {
        result_.command_scoped.push_back(permission.identifier);
      }
      return;
    }
    // operator[] creates the set's scope even when the permission carries no entries. This is how
    // fs:deny-default, whose members have neither commands nor scope, yields an fs scope with
    // empty lists.
    GlobalScope& scope = result_.global_scopes[set_name];
    if (permission.scope.allow) {
      scope.allow.insert(scope.allow.end(), permission.scope.allow->begin(),
                         permission.scope.allow->end());
    }
    if (permission.scope.deny) {
      scope.deny.insert(scope.deny.end(), permission.scope.deny->begin(),
                        permission.scope.deny->end());
    }
  }

  const ManifestMap& manifests_;
  Resolution result_;
};

// Lists each set in global_scopes order with its allow and deny arrays, using ScopeValue's JSON
// conversion; an empty Resolution gives {}.
nlohmann::json scopes_json(const Resolution& resolution) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [set_name, scope] : resolution.global_scopes) {
    json[set_name] = {{"allow", scope.allow}, {"deny", scope.deny}};
  }
  return json;
}

using KeyCounts = std::vector<std::pair<std::string, int>>;

// The entries of `a` that `b` lacks, for a failure message that shows only the difference.
std::string only_in(const KeyCounts& a, const KeyCounts& b) {
  KeyCounts only;
  std::ranges::set_difference(a, b, std::back_inserter(only));
  std::string text;
  for (const auto& [key, count] : only) text += " " + key + " (" + std::to_string(count) + ")";
  return text;
}

// Keys come out in map order, which is sorted, matching the sort applied to the expected names.
Names keys(const OrderedMap<int>& map) {
  Names names;
  for (const auto& [key, count] : map) names.push_back(key);
  return names;
}

class GrantDerivation : public ::testing::Test {
 protected:
  // A fresh Resolver per call keeps the counts of separate resolutions from mixing.
  [[nodiscard]] Resolution resolve(std::initializer_list<std::string_view> identifiers) const {
    Resolver resolver(manifests_);
    for (const std::string_view identifier : identifiers) resolver.grant(identifier);
    return resolver.result();
  }

  const ManifestMap manifests_ = build_manifest_map();
};

// Opener's four default URL entries, shared by the scope expectations below.
constexpr std::string_view kDefaultUrls = R"([
    {"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])";

TEST_F(GrantDerivation, MainWindowCapabilityGivesTheListedCommandKeysAndGlobalScopes) {
  const Resolution resolution =
      resolve({"core:default", "dialog:default", "fs:default", "fs:allow-read-text-file",
               "fs:allow-write-text-file", "fs:allow-write-file", "fs:allow-exists",
               "opener:default", "shell:default"});

  // The granted commands, by set's short name, in key order.
  // clang-format off
  const std::pair<std::string_view, Names> granted[] = {
      {"app", {
          "bundle_type", "identifier", "name", "register_listener", "remove_listener",
          "supports_multiple_windows", "version", "wevra_version",
      }},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"fs", {
          "exists", "mkdir", "open", "read_dir", "read_file", "read_text_file",
          "read_text_file_lines", "read_text_file_lines_next", "scope-app-index",
          "scope-app-recursive", "write", "write_file", "write_text_file",
      }},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {
          "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
          "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
          "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
          "set_checked", "set_enabled", "set_icon", "set_text", "text",
      }},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path", {
          "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
          "resolve_directory",
      }},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray", {
          "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible",
      }},
      {"webview", {
          "get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size",
      }},
      {"window", {
          "activity_name", "available_monitors", "current_monitor", "cursor_position",
          "get_all_windows", "inner_position", "inner_size", "internal_toggle_maximize",
          "is_always_on_top", "is_closable", "is_decorated", "is_enabled", "is_focused",
          "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable", "is_minimized",
          "is_resizable", "is_visible", "monitor_from_point", "outer_position", "outer_size",
          "primary_monitor", "scale_factor", "scene_identifier", "theme", "title",
      }},
  };
  // clang-format on
  // "exists" and "read_text_file" are reached through "read-app-specific-dirs-recursive" and
  // through a permission granted by name.
  KeyCounts expected;
  // Every key is expected once, except fs exists and read_text_file, which are expected twice.
  for (const auto& [set, commands] : granted) {
    for (const std::string& command : commands) {
      const bool twice = set == "fs" && (command == "exists" || command == "read_text_file");
      expected.emplace_back("plugin:" + std::string(set) + "|" + command, twice ? 2 : 1);
    }
  }
  // 8+3+4+13+5+22+2+8+1+1+12+4+28 = 111 listed keys.
  ASSERT_EQ(expected.size(), 111u);

  const KeyCounts allowed(resolution.allowed.begin(), resolution.allowed.end());
  EXPECT_EQ(allowed, expected) << "granted, not listed:" << only_in(allowed, expected)
                               << "\nlisted, not granted:" << only_in(expected, allowed);
  int reaches = 0;
  for (const auto& [key, count] : allowed) reaches += count;
  // 111 keys plus the 2 extra reaches give 113 reaches; at four origins each that is 452 grants.
  EXPECT_EQ(4 * reaches, 452);  // four origins per reach

  EXPECT_TRUE(resolution.denied.empty());
  EXPECT_TRUE(resolution.command_scoped.empty());
  EXPECT_EQ(resolution.unresolved, Names{});
  // The fs scope comes from deny-default and holds nothing; the opener scope comes from
  // allow-default-urls.
  const nlohmann::json scopes =
      nlohmann::json::parse(R"({"fs": {"allow": [], "deny": []}, "opener": {"allow": )" +
                            std::string(kDefaultUrls) + R"(, "deny": []}})");
  EXPECT_EQ(scopes_json(resolution), scopes);
  ASSERT_EQ(resolution.global_scopes.size(), 2u);
  // fs precedes opener because keys are kept in byte order.
  EXPECT_EQ(resolution.global_scopes.begin()->first, "fs");

  // The grants compiled into the program are exactly what the derivation gives.
  const auto compiled = main_window_access("app.orvel.fr");
  ASSERT_TRUE(compiled.ok()) << compiled.error().message;
  KeyCounts compiled_counts;
  for (const auto& [key, grants] : compiled->allowed_commands) {
    // The compiled list stores one grant per origin per reach, so dividing by 4 recovers the reach
    // count. The modulo check catches a key whose grants do not come in whole groups of four.
    compiled_counts.emplace_back(key, static_cast<int>(grants.size()) / 4);
    EXPECT_EQ(grants.size() % 4, 0u) << key;
  }
  EXPECT_EQ(compiled_counts, expected)
      << "compiled, not derived:" << only_in(compiled_counts, expected)
      << "\nderived, not compiled:" << only_in(expected, compiled_counts);
  EXPECT_TRUE(compiled->denied_commands.empty());
  EXPECT_TRUE(compiled->command_scopes.empty());
  nlohmann::json compiled_scopes = nlohmann::json::object();
  for (const auto& [set_name, scope] : compiled->global_scopes) {
    compiled_scopes[set_name] = {{"allow", scope.allow}, {"deny", scope.deny}};
  }
  EXPECT_EQ(compiled_scopes, scopes);
}

TEST_F(GrantDerivation, SingleIdentifiersResolveThroughTheirManifests) {
  const struct {
    std::string_view identifier;
    // Sorted by command_keys before comparing, since keys() returns map order.
    Names allowed;  // bare commands of the identifier's set, in any order
    Names denied;
    std::string scopes;
  } cases[] = {
      {"dialog:allow-confirm", {"message"}, {}, "{}"},
      {"dialog:deny-ask", {}, {"message"}, "{}"},
      {"core:app:allow-version", {"version"}, {}, "{}"},
      {"core:app:default",
       {"version", "name", "wevra_version", "identifier", "bundle_type", "register_listener",
        "remove_listener", "supports_multiple_windows"},
       {},
       "{}"},
      {"shell:default", {"open"}, {}, "{}"},
      {"opener:default",
       {"open_url", "reveal_item_in_dir"},
       {},
       R"({"opener": {"allow": )" + std::string(kDefaultUrls) + R"(, "deny": []}})"},
      {"fs:deny-default", {}, {}, R"({"fs": {"allow": [], "deny": []}})"},
      {"fs:create-app-specific-dirs", {"mkdir", "scope-app-index"}, {}, "{}"},
      {"fs:default",
       {"mkdir", "scope-app-index", "read_dir", "read_file", "read_text_file",
        "read_text_file_lines", "read_text_file_lines_next", "exists", "scope-app-recursive"},
       {},
       R"({"fs": {"allow": [], "deny": []}})"},
      {"fs:allow-appdata-read",
       {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
        "unwatch"},
       {},
       R"({"fs": {"allow": [{"path": "$APPDATA"}, {"path": "$APPDATA/*"}], "deny": []}})"},
  };
  for (const auto& c : cases) {
    // Every identifier in the table contains a colon, so the split is present when dereferenced.
    const std::string set_name(split_permission_identifier(c.identifier)->set_name);
    const auto command_keys = [&set_name](const Names& commands) {
      Names names;
      for (const std::string& command : commands) names.push_back(command_key(set_name, command));
      std::ranges::sort(names);
      return names;
    };
    // Each identifier is resolved alone, so the counts and scopes reflect only that identifier.
    const Resolution resolution = resolve({c.identifier});
    EXPECT_EQ(keys(resolution.allowed), command_keys(c.allowed)) << c.identifier;
    EXPECT_EQ(keys(resolution.denied), command_keys(c.denied)) << c.identifier;
    EXPECT_EQ(scopes_json(resolution), nlohmann::json::parse(c.scopes)) << c.identifier;
    EXPECT_EQ(resolution.unresolved, Names{}) << c.identifier;
  }
}

}  // namespace
}  // namespace orvel::acl
