#include "platform/gtk/program_identity.h"

#include <gtk/gtk.h>

namespace orvel::platform::gtk {

void name_program() {
  // GLib warns when the application name is set a second time.
  [[maybe_unused]] static const bool named = [] {
    g_set_prgname(ORVEL_APP_ID);
    g_set_application_name(ORVEL_PRODUCT_NAME);
    return true;
  }();
}

void name_window_class() {
  gdk_set_program_class(ORVEL_APP_ID);
}

}  // namespace orvel::platform::gtk
