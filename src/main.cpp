#include "context/build_context.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_launcher.h"
#include "platform/gtk/gtk_menus.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/gtk_windowing.h"
#include "startup/run.h"

// The product's composition. The end-to-end test build composes the same parts plus its own
// (tests/e2e/app/main.cpp); a change here belongs there too.
int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  const auto launcher = orvel::platform::gtk::make_launcher();
  const auto dialogs = orvel::platform::gtk::make_dialogs();
  const auto window_queries = orvel::platform::gtk::make_window_queries();
  const auto menus = orvel::platform::gtk::make_menu_toolkit();
  const orvel::startup::StartupDeps deps{
      .build_context = &orvel::context::build_context,
      .make_windowing = [] { return orvel::platform::gtk::make_windowing(); },
      .platform = {.folders = nullptr,
                   .launcher = launcher.get(),
                   .dialogs = dialogs.get(),
                   .window_queries = window_queries.get(),
                   .menus = menus.get()},
  };
  return orvel::startup::main_entry(deps);
}
