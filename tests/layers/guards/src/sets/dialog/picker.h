#pragma once

#include "sets/fs/scope.h"
#include "sets/path/text.h"  // read already, through scope.h
#include <sets/fs/scope.h>
