#ifndef ORVEL_SUPPORT_TEXT_H
#define ORVEL_SUPPORT_TEXT_H

#include "shell/app.h"

#endif
