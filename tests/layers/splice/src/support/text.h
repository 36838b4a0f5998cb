#pragma once

#inc\
lude <pthr\
ead.h>
#include \
    "ipc/call.h"
