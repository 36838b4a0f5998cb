#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::window {

// What the page may learn of its window and the monitors (sizes, positions, states, title, theme),
// and the maximise toggle of its title-bar area. Carries the drag-region page script.
[[nodiscard]] ipc::ServiceSet window_set();

}  // namespace orvel::sets::window
