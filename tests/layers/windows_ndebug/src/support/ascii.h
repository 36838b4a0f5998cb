#pragma once

#ifdef NDEBUG
#include <unistd.h>
#endif
