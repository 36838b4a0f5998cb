/*
 * Decides whether GTK draws windows light or dark from two sources: the GTK_THEME environment
 * variable, and the default GtkSettings' dark preference and theme name. A set, non-empty variable
 * overrides the settings entirely.
 */
#include "platform/gtk/gtk_theme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace orvel::platform::gtk {
namespace {

// Lowercases a copy first, so "Adwaita-Dark" matches; a "-", ":" or "_" before a trailing "dark"
// all count.
bool names_dark_theme(std::string_view theme_name) {
  std::string name(theme_name);
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("_dark");
}

}  // namespace

Theme theme_from(std::optional<std::string_view> gtk_theme_variable, bool prefer_dark,
                 std::string_view theme_name) {
  if (gtk_theme_variable && !gtk_theme_variable->empty()) {
    std::string_view name = *gtk_theme_variable;
    std::string_view variant;
    // Splits at the last colon, so "Adwaita:dark" gives name "Adwaita" and variant "dark".
    if (const auto colon = name.rfind(':'); colon != std::string_view::npos) {
      variant = name.substr(colon + 1);
      name = name.substr(0, colon);
    }
    // No theme has an empty name: GTK falls back to its default theme without a variant.
    if (name.empty()) return Theme::light;
    // The name alone can make it dark: "Adwaita-dark:light" yields dark.
    return variant == "dark" || names_dark_theme(name) ? Theme::dark : Theme::light;
  }
  return prefer_dark || names_dark_theme(theme_name) ? Theme::dark : Theme::light;
}

Theme desktop_theme() {
  const char* variable = g_getenv("GTK_THEME");
  const auto from_variable = variable ? std::optional<std::string_view>(variable) : std::nullopt;
  GtkSettings* settings = gtk_settings_get_default();
  // With no settings, only the variable can choose dark; otherwise the result is light.
  if (!settings) return theme_from(from_variable, false, "");
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  const Theme theme = theme_from(from_variable, prefer_dark, theme_name ? theme_name : "");
  // g_object_get hands back a newly allocated copy of the string, which must be freed here.
  g_free(theme_name);
  return theme;
}

}  // namespace orvel::platform::gtk
