#pragma once

#include <gtk/gtk.h>
#include <pthread.h>

#include "platform/seam.h"
