/*
 * Holds the command names and default set of each of the eight core sets other than "core:window",
 * gathers them into kCoreSetTables, and defines the umbrella manifest "core". Static assertions
 * check each list's length, each table with well_formed, and that the set names ascend. core_group
 * in catalog.h turns each table into a manifest with per_command_manifest. The default set of
 * "core" refers only to other manifests' default sets.
 */
#pragma once

#include <algorithm>
#include <array>

#include "acl/manifests/checks.h"
#include "acl/manifests/table.h"

// The umbrella set "core" and the window shell's core sets other than "core:window". Every core
// set follows the per-command rule: its commands stand in the key order of their permissions, its
// default set in its own order.
namespace orvel::acl::manifests {

// clang-format off

// "core" has no permissions of its own; its default set grants every core set's default set.
inline constexpr auto kCoreDefaultSet = std::to_array<Name>({
    "core:path:default", "core:event:default", "core:window:default", "core:webview:default",
    "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
    "core:tray:default",
});
// These members hold ':', so members_resolve requires each to name the default set of a listed
// manifest other than "core", none twice; their order is not checked.
static_assert(kCoreDefaultSet.size() == 9);

// "core:app"
inline constexpr auto kAppCommands = std::to_array<Name>({
    "app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
    "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
    "set_app_theme", "set_dock_visibility", "supports_multiple_windows", "version", "wevra_version",
});
// The order is free. well_formed only requires each member to be "allow-" plus a command with '_'
// turned into '-', so "allow-bundle-type" matches "bundle_type", and no member may appear twice.
// Seven commands, such as "app_hide", stay out of it.
inline constexpr auto kAppDefaultSet = std::to_array<Name>({
    "allow-version", "allow-name", "allow-wevra-version", "allow-identifier", "allow-bundle-type",
    "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows",
});
// kManifestCounts lists 30 permissions for "core:app", twice its 15 commands; the same doubling
// holds for every table in this file.
static_assert(kAppCommands.size() == 15 && kAppDefaultSet.size() == 8);

// "core:event"
inline constexpr auto kEventCommands = std::to_array<Name>({
    "emit", "emit_to", "listen", "unlisten",
});
inline constexpr auto kEventDefaultSet = std::to_array<Name>({
    "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to",
});
static_assert(kEventCommands.size() == 4 && kEventDefaultSet.size() == 4);

// "core:image"
inline constexpr auto kImageCommands = std::to_array<Name>({
    "from_bytes", "from_path", "new", "rgba", "size",
});
inline constexpr auto kImageDefaultSet = std::to_array<Name>({
    "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
});
static_assert(kImageCommands.size() == 5 && kImageDefaultSet.size() == 5);

// "core:menu"
inline constexpr auto kMenuCommands = std::to_array<Name>({
    "append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
    "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
    "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
    "set_checked", "set_enabled", "set_icon", "set_text", "text",
});
// Here the default set covers all 22 commands, each once, listed in a different order from the
// commands.
inline constexpr auto kMenuDefaultSet = std::to_array<Name>({
    "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at",
    "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
    "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled",
    "allow-set-enabled", "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked", "allow-set-icon",
});
// Commands follow permission-key order, where '_' counts as '-': "remove" precedes "remove_at" as
// its prefix, and "set_as_window_menu" precedes "set_as_windows_menu_for_nsapp" because '-' sorts
// below 's'.
static_assert(kMenuCommands.size() == 22 && kMenuDefaultSet.size() == 22);

// "core:path"
inline constexpr auto kPathCommands = std::to_array<Name>({
    "basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
    "resolve_directory",
});
inline constexpr auto kPathDefaultSet = std::to_array<Name>({
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
    "allow-extname", "allow-basename", "allow-is-absolute",
});
static_assert(kPathCommands.size() == 8 && kPathDefaultSet.size() == 8);

// "core:resources"
inline constexpr auto kResourcesCommands = std::to_array<Name>({
    "close",
});
// With a single command, the only member that well_formed accepts is "allow-close".
inline constexpr auto kResourcesDefaultSet = std::to_array<Name>({
    "allow-close",
});
static_assert(kResourcesCommands.size() == 1 && kResourcesDefaultSet.size() == 1);

// "core:tray"
inline constexpr auto kTrayCommands = std::to_array<Name>({
    "get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
    "set_title", "set_tooltip", "set_visible",
});
// Among the commands, "set_icon" precedes "set_icon_as_template" and "set_icon_with_as_template"
// as a shorter prefix; the default set lists all twelve in its own order.
inline constexpr auto kTrayDefaultSet = std::to_array<Name>({
    "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
    "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template",
    "allow-set-show-menu-on-left-click",
});
static_assert(kTrayCommands.size() == 12 && kTrayDefaultSet.size() == 12);

// "core:webview"
inline constexpr auto kWebviewCommands = std::to_array<Name>({
    "clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
    "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
    "set_webview_background_color", "set_webview_focus", "set_webview_position", "set_webview_size",
    "set_webview_zoom", "webview_close", "webview_hide", "webview_position", "webview_show",
    "webview_size",
});
// Only four of the eighteen webview commands are in the default set; the other fourteen, such as
// "print", stay outside it.
inline constexpr auto kWebviewDefaultSet = std::to_array<Name>({
    "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
    "allow-internal-toggle-devtools",
});
static_assert(kWebviewCommands.size() == 18 && kWebviewDefaultSet.size() == 4);

// Ordered by set name, which the assertion below checks, so these manifests follow "core" in the
// catalog in key order; "core:window" is kept apart in kWindowTable.
inline constexpr std::array<PerCommandTable, 8> kCoreSetTables{{
    {"core:app",       kAppCommands,       kAppDefaultSet},
    {"core:event",     kEventCommands,     kEventDefaultSet},
    {"core:image",     kImageCommands,     kImageDefaultSet},
    {"core:menu",      kMenuCommands,      kMenuDefaultSet},
    {"core:path",      kPathCommands,      kPathDefaultSet},
    {"core:resources", kResourcesCommands, kResourcesDefaultSet},
    {"core:tray",      kTrayCommands,      kTrayDefaultSet},
    {"core:webview",   kWebviewCommands,   kWebviewDefaultSet},
}};

// clang-format on

static_assert(std::ranges::all_of(kCoreSetTables,
                                  [](const PerCommandTable& table) { return well_formed(table); }),
              "commands out of key order, or a default set naming no allow-permission of its set");
static_assert(strictly_ascending(kCoreSetTables, &PerCommandTable::set_name));

// Only the name and the nine default-set references are filled in; kManifestCounts expects no
// permissions and no sets for "core".
[[nodiscard]] constexpr ManifestData core_manifest() {
  return {"core", {kCoreDefaultSet.begin(), kCoreDefaultSet.end()}, {}, {}};
}

}  // namespace orvel::acl::manifests
