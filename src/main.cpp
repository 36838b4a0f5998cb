#include <utility>

#include "context/build_context.h"
#include "platform/gtk/gtk_services.h"
#include "startup/run.h"

namespace {

// The front end the window opens: ORVEL_FRONTEND_URL, the CMake cache setting of the same name.
// The end-to-end test build gives its own (tests/e2e/app/main.cpp).
orvel::context::AppContext build_context(orvel::context::EmbeddedAssets assets) {
  return orvel::context::build_context_from({.frontend_url = ORVEL_FRONTEND_URL},
                                            std::move(assets));
}

}  // namespace

// The product's composition. The end-to-end test build composes the same GTK services with its own
// options, context and sets (tests/e2e/app/main.cpp).
int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  const auto gtk = orvel::platform::gtk::make_gtk_services();
  return orvel::startup::main_entry({
      .build_context = &build_context,
      .make_windowing = gtk.make_windowing,
      .platform = {.launcher = gtk.launcher.get(),
                   .dialogs = gtk.dialogs.get(),
                   .window_queries = gtk.window_queries.get(),
                   .menus = gtk.menus.get()},
  });
}
