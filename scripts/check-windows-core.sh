#!/usr/bin/env bash
# The core must stay buildable for Windows: builds the static library orvel_core (everything
# outside src/platform/) with mingw-w64 into build/windows-core, warnings as errors. The Windows
# platform layer is not written yet, so nothing is linked.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build/windows-core
# nlohmann-json alone, without the Linux system headers beside it.
headers="$out/json-headers"
mkdir -p "$headers"
cp -r /usr/include/nlohmann "$headers/"
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DORVEL_WARNINGS_AS_ERRORS=ON -DORVEL_BUILD_GTK=OFF \
  -DORVEL_BUILD_TESTS=OFF -DORVEL_NLOHMANN_JSON_INCLUDE_DIR="$PWD/$headers" >/dev/null
cmake --build "$out" --target orvel_core
echo "core builds for Windows: $out/liborvel_core.a"
