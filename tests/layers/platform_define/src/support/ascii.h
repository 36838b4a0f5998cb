/*
 * Defines __APPLE__ in NDEBUG builds, then includes shell/app.h whenever __APPLE__ is defined.
 */
#pragma once

#ifdef NDEBUG
#define __APPLE__ 1
#endif

#ifdef __APPLE__
#include "shell/app.h"
#endif
