/*
 * Defines _WIN32 in NDEBUG builds, then includes shell/app.h whenever _WIN32 is defined.
 */
#pragma once

#ifdef NDEBUG
#define _WIN32 1
#endif

#ifdef _WIN32
#include "shell/app.h"
#endif
