#pragma once

#include <memory>

#include "platform/dialogs.h"
#include "platform/gtk/gtk_options.h"
#include "platform/launcher.h"
#include "platform/menus.h"
#include "platform/window_queries.h"
#include "platform/windowing.h"

namespace orvel::platform::gtk {

// Every GTK implementation of the platform seams that start-up takes: the services, which the
// composition owns for the life of the process, and the factory of the windowing layer. The
// services need no display to be made; they are used only once the windowing layer has opened it.
struct GtkServices {
  std::unique_ptr<Launcher> launcher;
  std::unique_ptr<Dialogs> dialogs;
  std::unique_ptr<WindowQueries> window_queries;
  std::unique_ptr<MenuToolkit> menus;
  WindowingFactory make_windowing;
};

// `options` go to the windowing layer; the product passes none.
[[nodiscard]] GtkServices make_gtk_services(GtkOptions options = {});

}  // namespace orvel::platform::gtk
