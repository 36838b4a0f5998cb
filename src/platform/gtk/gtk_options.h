#pragma once

namespace orvel::platform::gtk {

// Options of the test build only; the product always uses the defaults.
struct GtkOptions {
  // WebKit's fake microphone and camera, so that capture can be tested without devices.
  bool mock_capture_devices = false;
};

}  // namespace orvel::platform::gtk
