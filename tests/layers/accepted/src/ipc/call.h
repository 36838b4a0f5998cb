#pragma once

#include "support/text.h"

// A macro that names a header: the compiler follows it, and so does the check.
#define ORVEL_IPC_TEXT "../support/text.h"
#include ORVEL_IPC_TEXT
