#pragma once

#include "ipc/shell/window.h"
#include "support/text.h"
