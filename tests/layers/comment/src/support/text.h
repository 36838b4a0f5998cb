#pragma once

/* a comment
   over two lines */ #include "ipc/call.h"
