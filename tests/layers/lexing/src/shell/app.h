#pragma once

#include "support/literals.h"
