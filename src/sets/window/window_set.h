#pragma once

#include "shell/service_set.h"

namespace orvel::sets::window {

// What the page may learn of its window and the monitors (sizes, positions, states, title, theme),
// and the maximise toggle of its title-bar area. Carries the drag-region page script.
[[nodiscard]] shell::ServiceSet window_set();

}  // namespace orvel::sets::window
