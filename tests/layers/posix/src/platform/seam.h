#pragma once

#include <unistd.h>  // a seam is the same on every system
