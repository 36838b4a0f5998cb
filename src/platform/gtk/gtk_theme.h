#pragma once

#include "platform/windowing.h"

namespace orvel::platform::gtk {

// Light or dark, as GTK sees the desktop's preference: dark when the settings prefer a dark
// variant or name a dark theme ("Adwaita-dark", "Adwaita:dark"). Main thread only.
[[nodiscard]] Theme desktop_theme();

}  // namespace orvel::platform::gtk
