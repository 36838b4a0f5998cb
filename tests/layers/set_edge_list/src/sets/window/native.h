#pragma once

#include "sets/webview/labels.h"
