#include <utility>

#include "bench_scheme.h"
#include "context/build_context.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/gtk/gtk_launcher.h"
#include "platform/gtk/gtk_menus.h"
#include "platform/gtk/gtk_window_queries.h"
#include "platform/gtk/gtk_windowing.h"
#include "probe_set.h"
#include "startup/run.h"

// The end-to-end test build: the product's composition (src/main.cpp), plus captures from WebKit's
// fake devices, the bench scheme and the probe set
// with its grants.
namespace {

constexpr orvel::platform::gtk::GtkOptions kGtkOptions{
    .mock_capture_devices = true, .register_test_schemes = &orvel::e2e::register_bench_scheme};

orvel::context::AppContext build_context(orvel::context::EmbeddedAssets assets) {
  return orvel::e2e::with_probe_grants(orvel::context::build_context(std::move(assets)));
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  const auto launcher = orvel::platform::gtk::make_launcher();
  const auto dialogs = orvel::platform::gtk::make_dialogs();
  const auto window_queries = orvel::platform::gtk::make_window_queries();
  const auto menus = orvel::platform::gtk::make_menu_toolkit();
  const orvel::startup::StartupDeps deps{
      .build_context = &build_context,
      .make_windowing = [] { return orvel::platform::gtk::make_windowing(kGtkOptions); },
      .platform = {.folders = nullptr,
                   .launcher = launcher.get(),
                   .dialogs = dialogs.get(),
                   .window_queries = window_queries.get(),
                   .menus = menus.get()},
      .extra_sets = {orvel::e2e::probe_set()},
  };
  return orvel::startup::main_entry(deps);
}
