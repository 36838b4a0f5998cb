#!/usr/bin/env bash
# Installs what is missing, builds, checks the formatting and runs every test: the unit tests and
# the end-to-end tests, which start the real program under Xvfb with the real WebKitGTK engine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
scripts/check-format.sh
scripts/check-windows-core.sh
# One display for the whole run; the end-to-end tests start the program on it one after another.
xvfb-run -a -s "-screen 0 1920x1200x24" \
  ctest --test-dir build --output-on-failure --timeout 300 "$@"
