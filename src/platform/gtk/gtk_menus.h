#pragma once

#include <memory>

#include "platform/menus.h"

namespace orvel::platform::gtk {

// Menus on GTK3: a GtkMenuBar at the top of the window's box above its web view, GtkMenu pop-ups,
// accelerators through one GtkAccelGroup per bar or pop-up. Built-in edit items run WebKit's
// editing commands in the window's web view. Use only after the windowing layer has opened the
// display; main thread only.
[[nodiscard]] std::unique_ptr<MenuToolkit> make_menu_toolkit();

}  // namespace orvel::platform::gtk
