#pragma once

#include "support/text.h"

inline const char* kComment = R"d(
)d\
"/*)d";

#ifdef NDEBUG
#include "shell/app.h"
#endif

// */
