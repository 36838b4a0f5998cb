#pragma once

%:include "shell/app.h"
