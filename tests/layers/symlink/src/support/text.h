#pragma once

#include "support/app.h"
#include "support/outside.h"
