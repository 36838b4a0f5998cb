#pragma once

/* the shell */ #include "shell/app.h"
