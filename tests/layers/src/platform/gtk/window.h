#pragma once

#include <gtk/gtk.h>
#include <unistd.h>

#include "platform/seam.h"
