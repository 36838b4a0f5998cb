#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::webview {

// The web views the shell created and where each sits in its window.
[[nodiscard]] ipc::ServiceSet webview_set();

}  // namespace orvel::sets::webview
