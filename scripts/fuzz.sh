#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang-16, AddressSanitizer and UndefinedBehaviorSanitizer
# into build/fuzz, then runs each for the given number of seconds (default 60), starting from its
# seeds in fuzz/corpus/<name>. What a run learns stays in build/fuzz/corpus/<name>; an input that
# breaks a property or crashes is saved in build/fuzz/crashes/ and fails the script.
# Prints each target's executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
scripts/deps.sh clang-16 libclang-rt-16-dev
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_BUILD_FUZZ=ON -DORVEL_BUILD_GTK=OFF -DORVEL_BUILD_TESTS=OFF \
  -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/fuzz

# Readable stack traces in a crash report, where a symbolizer is installed.
if symbolizer=$(command -v llvm-symbolizer); then export ASAN_SYMBOLIZER_PATH=$symbolizer; fi
mkdir -p build/fuzz/crashes
passed=0
failed=0
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  # Absolute paths: a target may change its current directory.
  corpus=$PWD/build/fuzz/corpus/$name
  log=build/fuzz/$name.log
  mkdir -p "$corpus"
  if build/fuzz/fuzz/"${name}_fuzz" "$corpus" "$PWD/$seeds" -max_total_time="$seconds" \
    -timeout=10 -rss_limit_mb=2048 -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$PWD/build/fuzz/crashes/$name-" >"$log" 2>&1; then
    passed=$((passed + 1))
    status=ok
  else
    failed=$((failed + 1))
    status="FAILED (see $log)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-16s %s  %s runs, %s exec/s\n' "$name" "$status" "${runs:-?}" "${speed:-?}"
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
