#pragma once

#include <gtk/gtk.h>

#include "platform/seam.h"
