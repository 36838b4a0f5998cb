#include "sets/menu/records.h"
#include "sets/dialog/shapes.h"  // an edge the docs do not name
