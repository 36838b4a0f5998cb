#pragma once

#include <shell/app.h>  // and up a layer
#include <support/text.h>
