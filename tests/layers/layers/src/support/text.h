#pragma once

#include "ipc/call.h"  // up two layers
