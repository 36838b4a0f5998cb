// The platform choice may decide includes.
#ifndef _WIN32

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/seam.h"

#endif  // _WIN32
