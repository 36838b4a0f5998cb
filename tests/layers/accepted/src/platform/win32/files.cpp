#include <windows.h>

#include "platform/seam.h"
