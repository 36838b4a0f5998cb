#include "platform/gtk/display_loss.h"

// Before Xlib's headers, whose macros (Status, None) would break the project's.
#include "platform/process.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace orvel::platform::gtk {
namespace {

// GDK's handler: it reports the lost display and calls _exit, so nothing after it runs.
XIOErrorHandler g_gdk_handler = nullptr;

int on_display_lost(Display* display) {
  run_exit_cleanup();
  return g_gdk_handler ? g_gdk_handler(display) : 0;
}

}  // namespace

void clean_up_when_display_is_lost() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display) || g_gdk_handler != nullptr) return;
  g_gdk_handler = XSetIOErrorHandler(&on_display_lost);
}

}  // namespace orvel::platform::gtk
