#!/usr/bin/env bash
# The core must stay buildable for Windows: compiles every core source (everything outside
# src/platform/) with mingw-w64, syntax and warnings only, since the Windows platform layer is not
# written yet. Needs build/ for the generated page-script header.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=x86_64-w64-mingw32-g++-posix
headers=$(mktemp -d)
trap 'rm -rf "$headers"' EXIT
# nlohmann-json alone, without the Linux system headers beside it.
cp -r /usr/include/nlohmann "$headers/"
find src -name '*.cpp' -not -path 'src/platform/*' -not -name main.cpp -not -path 'src/frontend_location/*' |
  xargs -P "$(nproc)" -I{} "$compiler" -std=c++20 -fsyntax-only -Wall -Wextra -Werror \
    -Wno-missing-field-initializers -Isrc -Ibuild/generated/page_scripts -I"$headers" {}
echo "core compiles for Windows"
