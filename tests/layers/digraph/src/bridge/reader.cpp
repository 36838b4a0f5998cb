%:  include <unistd.h>

#include "ipc/call.h"
