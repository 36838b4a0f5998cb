#pragma once

#include <string_view>

#include "embedded_text.h"  // written by the build
#include "reader_detail.h"  // beside the file
