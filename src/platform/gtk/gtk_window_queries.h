#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/window_queries.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// Keeps with `window` the settings GTK has no state for (maximizable, minimizable, always on top),
// for when the window manager tells nothing of them.
void remember_window_spec(GtkWindow* window, const WindowSpec& spec);

// Reads the windows the GTK windowing layer created (GtkNativeWindow) and GDK's monitors. Use only
// after the windowing layer has opened the display; main thread only.
[[nodiscard]] std::unique_ptr<WindowQueries> make_window_queries();

}  // namespace orvel::platform::gtk
