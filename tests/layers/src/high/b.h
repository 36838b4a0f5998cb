#pragma once

#include "low/a.h"
#include "platform/gtk/window.h"  // an implementation
#include "platform/seam.h"
