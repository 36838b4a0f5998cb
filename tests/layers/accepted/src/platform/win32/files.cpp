#if defined(_WIN32) && !defined(__linux__)
#include <windows.h>
#endif

#include "platform/seam.h"
