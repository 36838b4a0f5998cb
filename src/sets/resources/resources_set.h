#pragma once

#include "ipc/service_set.h"

namespace orvel::sets::resources {

// Closing the page's native objects by resource id.
[[nodiscard]] ipc::ServiceSet resources_set();

}  // namespace orvel::sets::resources
