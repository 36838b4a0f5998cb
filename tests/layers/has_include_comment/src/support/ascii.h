#pragma once

#if __has_include(<x/*y>)
#endif

#ifdef NDEBUG
#include "shell/app.h"
#endif

// */
