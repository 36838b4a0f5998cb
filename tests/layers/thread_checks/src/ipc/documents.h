#pragma once

#ifdef ORVEL_THREAD_CHECKS
#include "shell/app.h"
#endif
