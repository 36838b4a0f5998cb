#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include "platform/gtk/window.h"
#include "platform/seam.h"
