#pragma once

#include "shell/service_set.h"

namespace orvel::sets::dialog {

// Message, open and save dialogs.
[[nodiscard]] shell::ServiceSet dialog_set();

}  // namespace orvel::sets::dialog
