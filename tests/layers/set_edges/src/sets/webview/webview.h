#pragma once

#include "sets/window/native.h"  // named
