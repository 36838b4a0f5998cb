#include "bridge/reader.h"

#include <gtk/gtk.h>
#include <pthread.h>
#include <stdio.h>  // C's form of <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "bridge/missing.h"
#include "platform/gtk/window.h"
#include "unistd.h"  // a system header in quotes
#include READER_EXTRA
