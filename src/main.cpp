#include "context/build_context.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_launcher.h"
#include "platform/gtk/gtk_menus.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/gtk_windowing.h"
#include "startup/run.h"
#ifdef ORVEL_TEST_BUILD
#include "bench_scheme.h"
#include "probe_set.h"
#endif

namespace {
#ifdef ORVEL_TEST_BUILD
// The end-to-end test build captures from WebKit's fake devices and has the bench scheme and the
// probe commands.
constexpr orvel::platform::gtk::GtkOptions kGtkOptions{
    .mock_capture_devices = true,
    .register_test_schemes = &orvel::e2e::register_bench_scheme,
    .web_extension_dir = ORVEL_E2E_WEB_EXTENSION_DIR};
orvel::context::AppContext build_context(orvel::context::EmbeddedAssets assets) {
  return orvel::e2e::with_probe_grants(orvel::context::build_context(std::move(assets)));
}
#else
constexpr orvel::platform::gtk::GtkOptions kGtkOptions{};
using orvel::context::build_context;
#endif
}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  // No argument is interpreted.
  const auto launcher = orvel::platform::gtk::make_launcher();
  const auto dialogs = orvel::platform::gtk::make_dialogs();
  const auto window_queries = orvel::platform::gtk::make_window_queries();
  const auto menus = orvel::platform::gtk::make_menu_toolkit();
  orvel::startup::StartupDeps deps{
      .build_context = &build_context,
      .make_windowing = [] { return orvel::platform::gtk::make_windowing(kGtkOptions); },
      .platform = {.folders = nullptr,
                   .launcher = launcher.get(),
                   .dialogs = dialogs.get(),
                   .window_queries = window_queries.get(),
                   .menus = menus.get()},
  };
#ifdef ORVEL_TEST_BUILD
  deps.extra_sets.push_back(orvel::e2e::probe_set());
#endif
  return orvel::startup::main_entry(deps);
}
