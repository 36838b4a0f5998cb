#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "reader_detail.h"  // beside the file
