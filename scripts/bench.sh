#!/usr/bin/env bash
# Builds and runs the benchmarks: the command surface against a bare hash lookup, the bridge
# scheme's callback path against a bare handler and the safe whole-file write against the in-place
# write (Google Benchmark, no engine), the memory the bridge's answer record holds against its
# targets, then the bridge in the real engine against the engine's bare custom scheme (under Xvfb).
# Prints times and ratios.
# Arguments go to the engine bench, e.g. --startup-rounds=0 or --query='&calls=500&rounds=5'.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh -DORVEL_BUILD_BENCH=ON
build/bench/orvel_dispatch_bench --benchmark_min_time=0.5
build/bench/orvel_scheme_bench --benchmark_min_time=0.5
build/bench/orvel_file_replace_bench --benchmark_min_time=2
build/bench/orvel_record_memory_bench
xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/orvel_bridge_bench "$@"
