#pragma once

#include "support/text.h"

// A path through "..": judged by the file the compiler opens.
#include "../support/text.h"
