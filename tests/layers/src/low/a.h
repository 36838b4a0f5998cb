#pragma once

#include "high/b.h"  // up a layer
