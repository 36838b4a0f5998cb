#include "platform/gtk/window.h"  // main.cpp may
