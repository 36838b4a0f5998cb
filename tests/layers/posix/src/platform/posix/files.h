#pragma once

#include <pthread.h>
#include <unistd.h>

#include "platform/seam.h"
