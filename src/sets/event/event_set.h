#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::event {

// The core set "event": listen, unlisten, emit and emit_to, all asynchronous, over the shell's
// `event_bus::Events` service; with the page script that lets the page release a listener's
// handler.
[[nodiscard]] ipc::ServiceSet event_set();

}  // namespace orvel::sets::event
