#include <signal.h>  // a POSIX header: main.cpp composes the program, the platform handles signals
#include <vector>

#include "platform/gtk/window.h"  // main.cpp may include an implementation
#include "shell/app.h"
