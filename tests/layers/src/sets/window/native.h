#pragma once

#include "ipc/call.h"
#include "sets/webview/labels.h"
