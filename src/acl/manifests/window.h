/*
 * Lists the commands of "core:window" and the permissions its default set grants, then wraps both
 * in one PerCommandTable. The command list must stay in the key order of the permissions it
 * yields, because per_command_manifest emits permissions in list order and the table makes no
 * other ordering. The compile-time checks fix the counts at 78 commands and 28 default entries, so
 * adding or removing a name means updating that size assert as well.
 */
#pragma once

#include <array>

#include "acl/manifests/checks.h"
#include "acl/manifests/table.h"

// "core:window": per-command permissions only. The default set grants the commands that read a
// window's state, and "internal_toggle_maximize"; none that changes a window.
namespace orvel::acl::manifests {

// clang-format off
inline constexpr auto kWindowCommands = std::to_array<Name>({
    "activity_name", "available_monitors", "center", "close", "create", "current_monitor",
    "cursor_position", "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
    "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
    "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
    "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
    "outer_position", "outer_size", "primary_monitor", "request_user_attention", "scale_factor",
    "scene_identifier", "set_always_on_bottom", "set_always_on_top", "set_background_color",
    "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
    "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
    "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable", "set_fullscreen",
    "set_icon", "set_ignore_cursor_events", "set_max_size", "set_maximizable", "set_min_size",
    "set_minimizable", "set_overlay_icon", "set_position", "set_progress_bar", "set_resizable",
    "set_shadow", "set_simple_fullscreen", "set_size", "set_size_constraints", "set_skip_taskbar",
    "set_theme", "set_title", "set_title_bar_style", "set_visible_on_all_workspaces", "show",
    "start_dragging", "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize",
    "unminimize",
});
// Entries are permission identifiers, not commands: "allow-get-all-windows" is the
// allow-permission of "get_all_windows". They are listed in grant order, not key order, and each
// must name an allow-permission that the table generates.
inline constexpr auto kWindowDefaultSet = std::to_array<Name>({
    "allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
    "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized",
    "allow-is-maximized", "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
    "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable", "allow-is-visible",
    "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
    "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
    "allow-internal-toggle-maximize",
});
// clang-format on
static_assert(kWindowCommands.size() == 78 && kWindowDefaultSet.size() == 28);

// per_command_manifest expands this table into 156 permissions. The 78 "allow-" ones come first in
// command order, then the 78 "deny-" ones, so each new command adds one permission to both halves.
inline constexpr PerCommandTable kWindowTable{"core:window", kWindowCommands, kWindowDefaultSet};
static_assert(well_formed(kWindowTable),
              "commands out of key order, or a default set naming no allow-permission of its set");

}  // namespace orvel::acl::manifests
