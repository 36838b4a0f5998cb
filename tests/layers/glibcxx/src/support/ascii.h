#pragma once

#include <string>

#if defined(__GLIBCXX__)
#include <unistd.h>
#endif
