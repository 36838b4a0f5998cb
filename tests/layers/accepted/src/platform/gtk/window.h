#pragma once

#include <gtk/gtk.h>
#include <pthread.h>

#include "platform/posix/files.h"
#include "platform/seam.h"
