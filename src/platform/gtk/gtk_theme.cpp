#include "platform/gtk/gtk_theme.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace orvel::platform::gtk {
namespace {

bool names_dark_variant(std::string name) {
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return name.ends_with("-dark") || name.ends_with(":dark") || name.ends_with("_dark");
}

}  // namespace

Theme desktop_theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings) return Theme::light;
  gboolean prefer_dark = FALSE;
  gchar* theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &theme_name, nullptr);
  const bool dark = prefer_dark || (theme_name && names_dark_variant(theme_name));
  g_free(theme_name);
  return dark ? Theme::dark : Theme::light;
}

}  // namespace orvel::platform::gtk
