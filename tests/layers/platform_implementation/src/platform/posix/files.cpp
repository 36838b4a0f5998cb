#include "platform/gtk/window.h"  // another implementation
