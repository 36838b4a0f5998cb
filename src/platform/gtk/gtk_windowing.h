#pragma once

#include <memory>

#include "platform/gtk/gtk_options.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// The windowing layer on GTK3 + WebKitGTK 4.1. Fails when GTK cannot open a display.
[[nodiscard]] support::Result<std::unique_ptr<Windowing>> make_windowing(GtkOptions options = {});

}  // namespace orvel::platform::gtk
