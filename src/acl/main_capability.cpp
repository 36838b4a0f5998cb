/*
 * Builds the main window's resolved access in memory from a fixed table of command keys, each with
 * a reach count. Compile-time checks keep the table sorted, free of repeats, matched to per-plugin
 * counts and to a total of grants. At run time the window pattern and three remote URL patterns
 * for the front-end host are compiled once. Each key then gets four grants per reach, one local
 * and three remote, all limited to the window "main". An empty "fs" global scope and an "opener"
 * scope allowing four URL patterns are added. Any pattern that fails to compile ends the build
 * with that error.
 */
#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "acl/access_authority.h"

namespace orvel::acl {
namespace {

struct GrantedKey {
  std::string_view key;
  int reached;  // how many granted permissions allow it: each reach adds the four grants once more
};

// The command keys the main window's capability grants, in key order.
constexpr std::array<GrantedKey, 111> kGrantedKeys{{
    {"plugin:app|bundle_type", 1},
    {"plugin:app|identifier", 1},
    {"plugin:app|name", 1},
    {"plugin:app|register_listener", 1},
    {"plugin:app|remove_listener", 1},
    {"plugin:app|supports_multiple_windows", 1},
    {"plugin:app|version", 1},
    {"plugin:app|wevra_version", 1},
    {"plugin:dialog|message", 1},
    {"plugin:dialog|open", 1},
    {"plugin:dialog|save", 1},
    {"plugin:event|emit", 1},
    {"plugin:event|emit_to", 1},
    {"plugin:event|listen", 1},
    {"plugin:event|unlisten", 1},
    {"plugin:fs|exists", 2},
    {"plugin:fs|mkdir", 1},
    {"plugin:fs|open", 1},
    {"plugin:fs|read_dir", 1},
    {"plugin:fs|read_file", 1},
    {"plugin:fs|read_text_file", 2},
    {"plugin:fs|read_text_file_lines", 1},
    {"plugin:fs|read_text_file_lines_next", 1},
    {"plugin:fs|scope-app-index", 1},
    {"plugin:fs|scope-app-recursive", 1},
    {"plugin:fs|write", 1},
    {"plugin:fs|write_file", 1},
    {"plugin:fs|write_text_file", 1},
    {"plugin:image|from_bytes", 1},
    {"plugin:image|from_path", 1},
    {"plugin:image|new", 1},
    {"plugin:image|rgba", 1},
    {"plugin:image|size", 1},
    {"plugin:menu|append", 1},
    {"plugin:menu|create_default", 1},
    {"plugin:menu|get", 1},
    {"plugin:menu|insert", 1},
    {"plugin:menu|is_checked", 1},
    {"plugin:menu|is_enabled", 1},
    {"plugin:menu|items", 1},
    {"plugin:menu|new", 1},
    {"plugin:menu|popup", 1},
    {"plugin:menu|prepend", 1},
    {"plugin:menu|remove", 1},
    {"plugin:menu|remove_at", 1},
    {"plugin:menu|set_accelerator", 1},
    {"plugin:menu|set_as_app_menu", 1},
    {"plugin:menu|set_as_help_menu_for_nsapp", 1},
    {"plugin:menu|set_as_window_menu", 1},
    {"plugin:menu|set_as_windows_menu_for_nsapp", 1},
    {"plugin:menu|set_checked", 1},
    {"plugin:menu|set_enabled", 1},
    {"plugin:menu|set_icon", 1},
    {"plugin:menu|set_text", 1},
    {"plugin:menu|text", 1},
    {"plugin:opener|open_url", 1},
    {"plugin:opener|reveal_item_in_dir", 1},
    {"plugin:path|basename", 1},
    {"plugin:path|dirname", 1},
    {"plugin:path|extname", 1},
    {"plugin:path|is_absolute", 1},
    {"plugin:path|join", 1},
    {"plugin:path|normalize", 1},
    {"plugin:path|resolve", 1},
    {"plugin:path|resolve_directory", 1},
    {"plugin:resources|close", 1},
    {"plugin:shell|open", 1},
    {"plugin:tray|get_by_id", 1},
    {"plugin:tray|new", 1},
    {"plugin:tray|remove_by_id", 1},
    {"plugin:tray|set_icon", 1},
    {"plugin:tray|set_icon_as_template", 1},
    {"plugin:tray|set_icon_with_as_template", 1},
    {"plugin:tray|set_menu", 1},
    {"plugin:tray|set_show_menu_on_left_click", 1},
    {"plugin:tray|set_temp_dir_path", 1},
    {"plugin:tray|set_title", 1},
    {"plugin:tray|set_tooltip", 1},
    {"plugin:tray|set_visible", 1},
    {"plugin:webview|get_all_webviews", 1},
    {"plugin:webview|internal_toggle_devtools", 1},
    {"plugin:webview|webview_position", 1},
    {"plugin:webview|webview_size", 1},
    {"plugin:window|activity_name", 1},
    {"plugin:window|available_monitors", 1},
    {"plugin:window|current_monitor", 1},
    {"plugin:window|cursor_position", 1},
    {"plugin:window|get_all_windows", 1},
    {"plugin:window|inner_position", 1},
    {"plugin:window|inner_size", 1},
    {"plugin:window|internal_toggle_maximize", 1},
    {"plugin:window|is_always_on_top", 1},
    {"plugin:window|is_closable", 1},
    {"plugin:window|is_decorated", 1},
    {"plugin:window|is_enabled", 1},
    {"plugin:window|is_focused", 1},
    {"plugin:window|is_fullscreen", 1},
    {"plugin:window|is_maximizable", 1},
    {"plugin:window|is_maximized", 1},
    {"plugin:window|is_minimizable", 1},
    {"plugin:window|is_minimized", 1},
    {"plugin:window|is_resizable", 1},
    {"plugin:window|is_visible", 1},
    {"plugin:window|monitor_from_point", 1},
    {"plugin:window|outer_position", 1},
    {"plugin:window|outer_size", 1},
    {"plugin:window|primary_monitor", 1},
    {"plugin:window|scale_factor", 1},
    {"plugin:window|scene_identifier", 1},
    {"plugin:window|theme", 1},
    {"plugin:window|title", 1},
}};
// Keys compare as string_views, byte by byte. Because the table is sorted, two equal keys would
// sit side by side, which is what the adjacent_find check below relies on.
static_assert(std::ranges::is_sorted(kGrantedKeys, {}, &GrantedKey::key),
              "keys must stay in key order");
static_assert(std::ranges::adjacent_find(kGrantedKeys, {}, &GrantedKey::key) == kGrantedKeys.end(),
              "no key twice");

// Counts table keys with the given prefix at compile time; "plugin:fs|", for instance, matches 13
// entries.
constexpr std::size_t count_prefix(std::string_view prefix) {
  return static_cast<std::size_t>(std::ranges::count_if(
      kGrantedKeys, [&](const GrantedKey& k) { return k.key.starts_with(prefix); }));
}
// The thirteen counts add up to 8+3+4+13+5+22+2+8+1+1+12+4+28 = 111, the table's size, so every
// key carries one of these prefixes.
static_assert(count_prefix("plugin:app|") == 8 && count_prefix("plugin:dialog|") == 3 &&
              count_prefix("plugin:event|") == 4 && count_prefix("plugin:fs|") == 13 &&
              count_prefix("plugin:image|") == 5 && count_prefix("plugin:menu|") == 22 &&
              count_prefix("plugin:opener|") == 2 && count_prefix("plugin:path|") == 8 &&
              count_prefix("plugin:resources|") == 1 && count_prefix("plugin:shell|") == 1 &&
              count_prefix("plugin:tray|") == 12 && count_prefix("plugin:webview|") == 4 &&
              count_prefix("plugin:window|") == 28);

// Each reach contributes four grants. 109 keys are reached once and two ("plugin:fs|exists",
// "plugin:fs|read_text_file") twice, so the total is 4 × (109 + 2 × 2) = 452.
constexpr int total_grants() {
  int total = 0;
  for (const auto& k : kGrantedKeys) total += 4 * k.reached;
  return total;
}
static_assert(total_grants() == 452);

// Every grant of the capability covers the window "main", from these origins, in this order.
constexpr std::string_view kWindowPattern = "main";
constexpr std::array<std::string_view, 3> kRemotePathPatterns = {"/*", "/dashboard",
                                                                 "/dashboard/*"};

// The opener's global scope: the addresses it may hand to the system.
constexpr std::array<std::string_view, 4> kOpenerUrls = {"mailto:*", "tel:*", "http://*",
                                                         "https://*"};

// The four grants of one reach, each pattern compiled once for all keys; grants hold copies of the
// compiled forms (a copied regular expression shares its automaton).
struct GrantPatterns {
  support::WildcardPattern window;
  std::array<RemoteOrigin, 3> remote;
};

// Compiles the patterns in order and returns the first failure; later patterns are then not tried.
support::Result<GrantPatterns> compile_grant_patterns(std::string_view host) {
  auto window = support::WildcardPattern::compile(kWindowPattern);
  if (!window) return std::move(window).error();
  // Each slot is filled only once its pattern has compiled. When the loop finishes without
  // returning, all three hold a value, so the dereferences below each find one.
  std::array<std::optional<RemoteOrigin>, 3> remote;
  for (std::size_t i = 0; i < remote.size(); ++i) {
    std::string text = "https://" + std::string(host) + std::string(kRemotePathPatterns[i]);
    auto pattern = support::UrlPattern::compile(text);
    if (!pattern) return std::move(pattern).error();
    remote[i] = RemoteOrigin{std::move(text), std::move(pattern).value()};
  }
  return GrantPatterns{std::move(window).value(), {*remote[0], *remote[1], *remote[2]}};
}

// Grants come out reach by reach, the local one first and then the three remote ones in path
// order. With reached 2 that gives L, R1, R2, R3, L, R1, R2, R3. Webview patterns stay empty, so
// covers can match these grants only by window label. No grant gets a scope id.
std::vector<CommandGrant> grants_for(const GrantedKey& key, const GrantPatterns& patterns) {
  std::vector<CommandGrant> grants;
  for (int reach = 0; reach < key.reached; ++reach) {
    for (std::size_t origin = 0; origin < 4; ++origin) {
      CommandGrant grant{
          .origin = LocalOrigin{}, .window_patterns = {}, .webview_patterns = {}, .scope_id = {}};
      grant.window_patterns.push_back(patterns.window);
      // Origin 0 keeps the local origin; origins 1 to 3 copy remote patterns 0 to 2.
      if (origin > 0) grant.origin = patterns.remote[origin - 1];
      grants.push_back(std::move(grant));
    }
  }
  return grants;
}

}  // namespace

// A compile error from the patterns is returned as is, and no access is built.
support::Result<ResolvedAccess> main_window_access(std::string_view frontend_host) {
  const auto patterns = compile_grant_patterns(frontend_host);
  if (!patterns) return patterns.error();
  ResolvedAccess access;
  // The static_asserts above rule out a repeated key, so every key is inserted once.
  for (const GrantedKey& key : kGrantedKeys) {
    (void)insert_entry(access.allowed_commands, std::string(key.key), grants_for(key, *patterns));
  }
  (void)insert_entry(access.global_scopes, "fs", GrantedScope{});
  // Each opener entry is a map holding one "url" string. AccessAuthority::global_scope later
  // converts each entry from its JSON form into a set's entry type.
  GrantedScope opener;
  for (std::string_view url : kOpenerUrls) {
    ScopeValue text;
    text.value.emplace<std::string>(url);
    ScopeValue entry;
    (void)insert_entry(entry.value.emplace<ScopeValue::Map>(), "url", std::move(text));
    opener.allow.push_back(std::move(entry));
  }
  (void)insert_entry(access.global_scopes, "opener", std::move(opener));
  // AccessAuthority::app_commands_checked reports this flag, and this capability leaves it false.
  access.app_commands_checked = false;
  return access;
}

}  // namespace orvel::acl
