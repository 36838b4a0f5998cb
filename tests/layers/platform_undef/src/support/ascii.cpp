#include "support/ascii.h"
