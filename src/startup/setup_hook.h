#pragma once

#include "shell/app.h"

namespace orvel::startup {

// The set-up hook of this application: prepares the main web view once it exists. Always succeeds.
[[nodiscard]] support::Status setup_main_webview(shell::App& app);

}  // namespace orvel::startup
