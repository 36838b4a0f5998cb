#pragma once

#define R

#if 0
"a"R"e(" /*
)e"
#endif

#ifdef NDEBUG
#include "shell/app.h"
#endif

// */
