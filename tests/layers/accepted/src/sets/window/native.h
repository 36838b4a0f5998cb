#pragma once

#include "ipc/call.h"
