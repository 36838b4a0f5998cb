#include "context/build_context.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_launcher.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/gtk_windowing.h"
#include "startup/run.h"

namespace {
#ifdef ORVEL_TEST_BUILD
// The end-to-end test build captures from WebKit's fake devices.
constexpr orvel::platform::gtk::GtkOptions kGtkOptions{.mock_capture_devices = true,
                                                       .bench_scheme = true};
#else
constexpr orvel::platform::gtk::GtkOptions kGtkOptions{};
#endif
}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  const auto launcher = orvel::platform::gtk::make_launcher();
  const auto dialogs = orvel::platform::gtk::make_dialogs();
  const auto window_queries = orvel::platform::gtk::make_window_queries();
  return orvel::startup::main_entry({
      .build_context = &orvel::context::build_context,
      .make_windowing = [] { return orvel::platform::gtk::make_windowing(kGtkOptions); },
      .platform = {.folders = nullptr,
                   .launcher = launcher.get(),
                   .dialogs = dialogs.get(),
                   .window_queries = window_queries.get()},
  });
}
