#pragma once

#ifndef NDEBUG
#define ORVEL_SUPPORT_TEXT_H
#endif

#include "support/text.h"
