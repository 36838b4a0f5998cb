#include "context/build_context.h"
#include "platform/gtk/gtk_services.h"
#include "startup/run.h"

// The product's composition. The end-to-end test build composes the same GTK services with its own
// options, context and sets (tests/e2e/app/main.cpp).
int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  const auto gtk = orvel::platform::gtk::make_gtk_services();
  return orvel::startup::main_entry({
      .build_context = &orvel::context::build_context,
      .make_windowing = gtk.make_windowing,
      .platform = {.launcher = gtk.launcher.get(),
                   .dialogs = gtk.dialogs.get(),
                   .window_queries = gtk.window_queries.get(),
                   .menus = gtk.menus.get()},
  });
}
