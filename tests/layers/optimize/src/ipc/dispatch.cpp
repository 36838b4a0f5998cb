#include "ipc/dispatch.h"

#if __OPTIMIZE__
#include "shell/app.h"
#endif
