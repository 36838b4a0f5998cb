#pragma once

#\
if FOO
#include <vector>
#endif
