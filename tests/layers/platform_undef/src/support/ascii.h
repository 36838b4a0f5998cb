#pragma once

#ifdef NDEBUG
#undef __linux__
#endif

#ifndef __linux__
#include "shell/app.h"
#endif
