#!/usr/bin/env bash
# Configures and builds into build/ with warnings as errors. Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_WARNINGS_AS_ERRORS=ON "$@"
cmake --build build
