#include <stdio.h>  // C's form of <cstdio>
#include <windows.h>

#include "support/text.h"
#include "unistd.h"
