#include "sets/menu/records.h"
#include "sets/dialog/shapes.h"
