#pragma once

#include <shell/app.h>     // angle brackets, and up a layer
#include <support/text.h>  // angle brackets
