#pragma once

#include "ipc/dispatch.h"
