#pragma once

#include <optional>
#include <string_view>

#include "platform/windowing.h"

namespace orvel::platform::gtk {

// Light or dark, as GTK draws the windows: `theme_from` with the GTK_THEME variable and the
// toolkit's settings. Main thread only.
[[nodiscard]] Theme desktop_theme();

// GTK 3's choice of theme, reduced to light or dark. A GTK_THEME that is set and not empty decides
// alone, settings and preference aside: "name" or "name:variant", split at the last ':', dark for
// the variant "dark" (GTK looks up the variant's file by that exact name) or a name that names a
// dark theme ("Adwaita-dark"). Otherwise dark when the settings prefer a dark variant or their
// theme name names a dark theme. A theme or variant that is not installed is drawn with GTK's
// fallback, which this does not see.
[[nodiscard]] Theme theme_from(std::optional<std::string_view> gtk_theme_variable, bool prefer_dark,
                               std::string_view theme_name);

}  // namespace orvel::platform::gtk
