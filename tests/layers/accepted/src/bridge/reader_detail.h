#ifndef ORVEL_BRIDGE_READER_DETAIL_H
#define ORVEL_BRIDGE_READER_DETAIL_H

// A guard is no condition of a build: every configuration reads what it holds.
#include "support/text.h"

// Conditions decide code, never includes.
#if defined(NDEBUG)
#define ORVEL_READER_CHECKS 0
#else
#define ORVEL_READER_CHECKS 1
#endif

#endif  // ORVEL_BRIDGE_READER_DETAIL_H
