#pragma once

#include "support/ascii.h"
#include "support/text.h"
