#pragma once

#include <string>
#include "../../outside.h"  // out of src/
