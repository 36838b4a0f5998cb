#pragma once

#include <nlohmann/json.hpp>

#include "bridge/reader.h"
#include "platform/seam.h"
#include "sets/webview/webview.h"
