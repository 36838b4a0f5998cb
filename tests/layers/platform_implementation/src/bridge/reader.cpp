#include "platform/gtk/window.h"
