#!/usr/bin/env bash
# Installs what is missing, builds, and starts the shell on the compiled-in front-end location.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
exec build/orvel
