#pragma once

#include "shell/service_set.h"

namespace orvel::sets::resources {

// Closing the page's native objects by resource id.
[[nodiscard]] shell::ServiceSet resources_set();

}  // namespace orvel::sets::resources
