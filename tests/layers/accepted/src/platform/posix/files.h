#pragma once

// The GTK layer may use the POSIX implementation's code.
#include "platform/seam.h"
