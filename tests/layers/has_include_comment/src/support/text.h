#pragma once

#define ORVEL_HAS_HEADER __has_include
#if ORVEL_HAS_HEADER(<x/*y>)
#endif

#ifdef NDEBUG
#include "shell/app.h"
#endif

// */
