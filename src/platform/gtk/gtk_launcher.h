#pragma once

#include <memory>

#include "platform/launcher.h"

namespace orvel::platform::gtk {

// The launcher of a Linux desktop, through GIO: default handlers from the desktop's MIME
// associations, programs spawned directly (no shell), the file manager over D-Bus
// (org.freedesktop.FileManager1). Needs no display and is safe on any thread.
[[nodiscard]] std::unique_ptr<Launcher> make_launcher();

}  // namespace orvel::platform::gtk
