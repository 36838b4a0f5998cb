#pragma once

#include "sets/path/text.h"
