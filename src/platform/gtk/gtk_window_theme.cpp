/*
 * Decides light or dark for a widget from its GtkSettings. Either the application's dark
 * preference or a theme name ending in a dark suffix gives dark; for example "Adwaita-dark" is
 * dark, while plain "Adwaita" without the preference is light.
 */
#include "platform/gtk/gtk_window_theme.h"

#include <string_view>

namespace orvel::platform::gtk {

Theme window_theme(GtkWidget* widget) {
  // With no widget the default screen's settings are used, and with none at all the answer is
  // light.
  GtkSettings* settings = widget ? gtk_widget_get_settings(widget) : gtk_settings_get_default();
  if (!settings) return Theme::light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  // A theme chosen in its dark variant is named "<theme>-dark" or "<theme>:dark".
  const std::string_view name = theme_name ? theme_name : "";
  const bool dark_variant = name.ends_with("-dark") || name.ends_with(":dark") ||
                            name.ends_with("-Dark") || name.ends_with(":Dark");
  g_free(theme_name);
  return prefer_dark || dark_variant ? Theme::dark : Theme::light;
}

}  // namespace orvel::platform::gtk
