#pragma once

#include "ipc/../shell/app.h"  // named from ipc/, opens shell/
#include "../shell/window.h"
#include "../shell/app.h"     // read already: #pragma once hides it
