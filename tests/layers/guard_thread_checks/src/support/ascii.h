#ifndef ORVEL_THREAD_CHECKS
#define ORVEL_THREAD_CHECKS

#include "support/text.h"

#endif
