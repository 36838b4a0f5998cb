#pragma once

#include "ipc/call.h"  // down the layers
