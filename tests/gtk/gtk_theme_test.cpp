#include "platform/gtk/gtk_theme.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace orvel::platform::gtk {
namespace {

struct Case {
  std::optional<std::string_view> gtk_theme;  // the variable, nullopt when unset
  bool prefer_dark;
  std::string_view theme_name;  // the settings' "gtk-theme-name"
  Theme expected;
};

// GTK 3.24's reading of each (a named dark theme is drawn dark where it is installed).
TEST(GtkTheme, FollowsGtkThemeAsGtkReadsItAndTheSettingsOtherwise) {
  const Case cases[] = {
      // The settings decide when the variable is unset or empty.
      {std::nullopt, false, "Adwaita", Theme::light},
      {std::nullopt, true, "Adwaita", Theme::dark},
      {std::nullopt, false, "Adwaita-dark", Theme::dark},
      {"", true, "Adwaita", Theme::dark},
      {"", false, "Adwaita", Theme::light},
      // A set variable decides alone, the preference for dark included.
      {"Adwaita:dark", false, "Adwaita", Theme::dark},
      {"Adwaita", true, "Adwaita", Theme::light},
      {"Adwaita", false, "Adwaita-dark", Theme::light},
      {"Adwaita-dark", false, "Adwaita", Theme::dark},
      // The variant is a file name: "Dark" is not "dark", and GTK drops a variant it lacks.
      {"Adwaita:Dark", false, "Adwaita", Theme::light},
      {"Adwaita:light", true, "Adwaita", Theme::light},
      {"Adwaita-dark:light", false, "Adwaita", Theme::dark},
      // Split at the last ':'; an empty name is no theme, so GTK's default is drawn.
      {":dark", false, "Adwaita", Theme::light},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(theme_from(c.gtk_theme, c.prefer_dark, c.theme_name), c.expected)
        << "GTK_THEME=" << (c.gtk_theme ? *c.gtk_theme : "(unset)")
        << " prefer_dark=" << c.prefer_dark << " gtk-theme-name=" << c.theme_name;
  }
}

}  // namespace
}  // namespace orvel::platform::gtk
