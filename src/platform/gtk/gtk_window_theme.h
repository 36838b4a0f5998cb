#pragma once

#include <gtk/gtk.h>

#include "platform/window_queries.h"

namespace orvel::platform::gtk {

// Light or dark, as GTK applies the desktop's preference to `widget`'s screen. Main thread only.
[[nodiscard]] Theme window_theme(GtkWidget* widget);

}  // namespace orvel::platform::gtk
