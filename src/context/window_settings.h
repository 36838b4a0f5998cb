#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/geometry.h"
#include "support/result.h"
#include "support/url.h"

namespace orvel::context {

struct BuildSettings;

// 8-bit RGBA colour.
struct Color {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct OverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
// Either "keep the window on screen" (true/false) or a margin to keep free.
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { light, dark };
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluent_overlay };

enum class WindowEffect {
  appearance_based,
  light,
  dark,
  medium_light,
  ultra_dark,
  titlebar,
  selection,
  menu,
  popover,
  sidebar,
  header_view,
  sheet,
  window_background,
  hud_window,
  full_screen_ui,
  tooltip,
  content_background,
  under_window_background,
  under_page_background,
  mica,
  mica_dark,
  mica_light,
  tabbed,
  tabbed_dark,
  tabbed_light,
  blur,
  acrylic,
};
enum class WindowEffectState { follows_window_active_state, active, inactive };

struct WindowEffects {
  std::vector<WindowEffect> effects;
  std::optional<WindowEffectState> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// The page a window opens: a web URL loaded as it is, a path inside the application, or a URL of
// another scheme.
struct ExternalPage {
  support::Url url;
  friend bool operator==(const ExternalPage&, const ExternalPage&) = default;
};
struct AppPage {
  std::string path;
  friend bool operator==(const AppPage&, const AppPage&) = default;
};
struct CustomProtocolPage {
  support::Url url;
  friend bool operator==(const CustomProtocolPage&, const CustomProtocolPage&) = default;
};
using WindowPage = std::variant<ExternalPage, AppPage, CustomProtocolPage>;

// How one window and its web view are made. Positions and sizes are logical pixels. Fields are in
// declaration order of the settings keys (see kWindowSettingsKeys); the initialisers are the
// defaults that a missing key takes.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowPage url = AppPage{"index.html"};
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x;
  std::optional<double> y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<PreventOverflow> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = std::string(kDefaultTitle);
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::visible;
  std::optional<support::LogicalPoint> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<support::Url> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::standard;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;

  // The window shell's title for a window that names none.
  static constexpr std::string_view kDefaultTitle = "Wevra App";

  friend bool operator==(const WindowSettings&, const WindowSettings&) = default;
};

// A settings key with its accepted aliases, in declaration order of WindowSettings.
struct WindowSettingsKey {
  std::string_view key;
  std::array<std::string_view, 2> aliases;
};

inline constexpr std::array<WindowSettingsKey, 61> kWindowSettingsKeys{{
    {"label", {}},
    {"create", {}},
    {"url", {}},
    {"userAgent", {"user-agent"}},
    {"dragDropEnabled", {"drag-drop-enabled"}},
    {"center", {}},
    {"x", {}},
    {"y", {}},
    {"width", {}},
    {"height", {}},
    {"minWidth", {"min-width"}},
    {"minHeight", {"min-height"}},
    {"maxWidth", {"max-width"}},
    {"maxHeight", {"max-height"}},
    {"preventOverflow", {"prevent-overflow"}},
    {"resizable", {}},
    {"maximizable", {}},
    {"minimizable", {}},
    {"closable", {}},
    {"title", {}},
    {"fullscreen", {}},
    {"focus", {}},
    {"focusable", {}},
    {"transparent", {}},
    {"maximized", {}},
    {"visible", {}},
    {"decorations", {}},
    {"alwaysOnBottom", {"always-on-bottom"}},
    {"alwaysOnTop", {"always-on-top"}},
    {"visibleOnAllWorkspaces", {"visible-on-all-workspaces"}},
    {"contentProtected", {"content-protected"}},
    {"skipTaskbar", {"skip-taskbar"}},
    {"windowClassname", {}},
    {"theme", {}},
    {"titleBarStyle", {"title-bar-style"}},
    {"trafficLightPosition", {"traffic-light-position"}},
    {"hiddenTitle", {"hidden-title"}},
    {"acceptFirstMouse", {"accept-first-mouse"}},
    {"tabbingIdentifier", {"tabbing-identifier"}},
    {"additionalBrowserArgs", {"additional-browser-args"}},
    {"shadow", {}},
    {"windowEffects", {"window-effects"}},
    {"incognito", {}},
    {"parent", {}},
    {"proxyUrl", {"proxy-url"}},
    {"zoomHotkeysEnabled", {"zoom-hotkeys-enabled"}},
    {"browserExtensionsEnabled", {"browser-extensions-enabled"}},
    {"useHttpsScheme", {"use-https-scheme"}},
    {"devtools", {}},
    {"backgroundColor", {"background-color"}},
    {"backgroundThrottling", {"background-throttling"}},
    {"javascriptDisabled", {"javascript-disabled"}},
    {"allowLinkPreview", {"allow-link-preview"}},
    {"disableInputAccessoryView", {"disable-input-accessory-view", "disable_input_accessory_view"}},
    {"dataDirectory", {"data-directory"}},
    {"dataStoreIdentifier", {"data-store-identifier"}},
    {"scrollBarStyle", {"scroll-bar-style"}},
    {"activityName", {"activity-name"}},
    {"createdByActivityName", {"created-by-activity-name"}},
    {"requestedBySceneIdentifier", {"requested-by-scene-identifier"}},
    {"generalAutofillEnabled", {"general-autofill-enabled"}},
}};
static_assert(kWindowSettingsKeys.front().key == "label" &&
              kWindowSettingsKeys.back().key == "generalAutofillEnabled");
static_assert(kWindowSettingsKeys[53].aliases[1] == "disable_input_accessory_view");

// The one window of this application: the defaults but for its title and sizes.
[[nodiscard]] WindowSettings main_window_settings();

// Accepts only alphanumeric characters and '-', '/', ':' and '_'.
[[nodiscard]] support::Status validate_window_label(std::string_view label);
inline constexpr std::string_view kInvalidLabelMessage =
    "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.";

// The URL the web view of an application page first navigates to: the front-end location itself
// for "index.html", any other page resolved against it as a relative reference. Without a
// front-end URL the base is the application's local origin, as the web-view layer serves it.
[[nodiscard]] support::Result<support::Url> navigation_target(const AppPage& page,
                                                              const BuildSettings& build,
                                                              const support::Url& local_origin);

}  // namespace orvel::context
