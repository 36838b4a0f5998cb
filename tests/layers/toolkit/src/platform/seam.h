#pragma once

#include <gdk/gdk.h>  // a seam is the same for every toolkit
