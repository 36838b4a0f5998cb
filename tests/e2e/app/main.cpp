#include <cstdlib>
#include <utility>

#include "bench_scheme.h"
#include "context/build_context.h"
#include "platform/gtk/gtk_services.h"
#include "probe_set.h"
#include "startup/run.h"

// The end-to-end test build: the product's composition (src/main.cpp), plus captures from WebKit's
// fake devices, the bench scheme and the probe set
// with its grants.
namespace {

constexpr orvel::platform::gtk::GtkOptions kGtkOptions{
    .mock_capture_devices = true, .register_test_schemes = &orvel::e2e::register_bench_scheme};

// The loopback front end the test started. Only this test program reads the variable; the
// product's location is compiled in (src/main.cpp).
orvel::context::AppContext build_context(orvel::context::EmbeddedAssets assets) {
  const char* url = std::getenv("ORVEL_E2E_FRONTEND_URL");
  return orvel::e2e::with_probe_grants(orvel::context::build_context_from(
      {.frontend_url = url ? url : "https://app.orvel.fr/dashboard/"}, std::move(assets)));
}

}  // namespace

int main(int /*argc*/, char** /*argv*/) {
  const auto gtk = orvel::platform::gtk::make_gtk_services(kGtkOptions);
  return orvel::startup::main_entry({
      .build_context = &build_context,
      .make_windowing = gtk.make_windowing,
      .platform = {.launcher = gtk.launcher.get(),
                   .dialogs = gtk.dialogs.get(),
                   .window_queries = gtk.window_queries.get(),
                   .menus = gtk.menus.get()},
      .extra_sets = {orvel::e2e::probe_set()},
  });
}
