#include <vector>

#include "platform/gtk/window.h"
#include "shell/app.h"
