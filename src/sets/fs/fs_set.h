#pragma once

#include "shell/service_set.h"

namespace orvel::sets::fs {

// Files and folders inside the file-system scope.
[[nodiscard]] shell::ServiceSet fs_set();

}  // namespace orvel::sets::fs
