#!/usr/bin/env bash
# Builds and runs the benchmarks: the command surface against a bare hash lookup, and the bridge in
# the real engine against the engine's bare custom scheme (under Xvfb). Prints times and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DORVEL_BUILD_BENCH=ON
build/bench/orvel_dispatch_bench --benchmark_min_time=0.5
xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/orvel_bridge_bench
