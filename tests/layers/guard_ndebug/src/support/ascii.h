#ifndef NDEBUG
#define NDEBUG

#include "support/text.h"

#endif
