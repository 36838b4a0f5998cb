#pragma once

#include <cstdint>

#include "support/text.h"
