#include <signal.h>  // main.cpp composes; the platform handles signals

#include "platform/posix/files.h"
