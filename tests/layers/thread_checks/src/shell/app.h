#pragma once

#include "ipc/documents.h"
