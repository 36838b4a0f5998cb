#pragma once

#include <webkit2/webkit2.h>

namespace orvel::platform::gtk {

// Options of the test build only; the product always uses the defaults.
struct GtkOptions {
  // WebKit's fake microphone and camera, so that capture can be tested without devices.
  bool mock_capture_devices = false;
  // Registers the test build's own schemes on each new web context (the bare "bench" scheme that
  // the bridge is measured against); the product has none.
  void (*register_test_schemes)(WebKitWebContext* context) = nullptr;
};

}  // namespace orvel::platform::gtk
