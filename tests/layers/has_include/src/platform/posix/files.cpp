#if __has_include(<sys/random.h>)
#include <sys/random.h>
#endif

#ifdef _WIN32
#include <windows.h>
#elif defined(__clang__)
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "support/text.h"
