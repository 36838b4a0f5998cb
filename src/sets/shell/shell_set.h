#pragma once

#include "shell/service_set.h"

namespace orvel::sets::shell {

// Opening addresses that match the shell's open pattern.
[[nodiscard]] orvel::shell::ServiceSet shell_set();

}  // namespace orvel::sets::shell
