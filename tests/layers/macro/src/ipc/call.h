/*
 * Includes shell/app.h through a macro that expands to the header's quoted path.
 */
#pragma once

#define ORVEL_APP_HEADER "shell/app.h"
#include ORVEL_APP_HEADER
