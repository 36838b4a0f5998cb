/*
 * Bundles the GTK services into one struct, while the windowing layer is only built later, when
 * start-up calls the factory.
 */
#include "platform/gtk/gtk_services.h"

#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_launcher.h"
#include "platform/gtk/gtk_menus.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/gtk_windowing.h"

namespace orvel::platform::gtk {

GtkServices make_gtk_services(GtkOptions options) {
  // The lambda captures the options by value, so they outlive this call.
  return {.launcher = make_launcher(),
          .dialogs = make_dialogs(),
          .window_queries = make_window_queries(),
          .menus = make_menu_toolkit(),
          .make_windowing = [options] { return make_windowing(options); }};
}

}  // namespace orvel::platform::gtk
