#pragma once

inline const char* kRaw = R"d(
)d\
"R"e()d";

#ifdef NDEBUG
#include "shell/app.h"
#endif

// )e"
