#!/usr/bin/env bash
# Configures and builds into build/ with warnings as errors and the thread contracts checked (the
# tests run this tree). Extra arguments go to CMake.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVEL_WARNINGS_AS_ERRORS=ON \
  -DORVEL_THREAD_CHECKS=ON "$@"
cmake --build build
