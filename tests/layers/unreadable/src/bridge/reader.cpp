#include "bridge/missing.h"
#include READER_EXTRA
#include_next <stdio.h>

#include "support/text.h"
