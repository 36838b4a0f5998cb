#pragma once

#if 0
"a"R"e(
#endif

#ifdef NDEBUG
#include "shell/app.h"
#endif

// )e"
