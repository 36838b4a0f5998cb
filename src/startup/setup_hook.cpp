#include "startup/setup_hook.h"

namespace orvel::startup {

support::Status setup_main_webview(shell::App& app) {
  // Nothing to prepare without the main web view.
  (void)app.window("main");
  return support::Unit{};
}

}  // namespace orvel::startup
