#pragma once

#ifdef _WIN32
#include "shell/app.h"
#endif
