#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/seam.h"
