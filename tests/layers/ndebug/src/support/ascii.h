#pragma once

#if defined(NDEBUG)
#include "shell/app.h"
#endif
