#pragma once

namespace orvel::platform::gtk {

// Options of the test build only; the product always uses the defaults.
struct GtkOptions {
  // WebKit's fake microphone and camera, so that capture can be tested without devices.
  bool mock_capture_devices = false;
  // A bare custom scheme "bench" answered directly by the engine layer, to measure the bridge
  // against (bench_scheme.h).
  bool bench_scheme = false;
  // The folder of the web-process module that defines `window.ipc` (the build tree's, for the test
  // build). The product finds it next to its executable or in the installed folder.
  const char* web_extension_dir = nullptr;
};

}  // namespace orvel::platform::gtk
