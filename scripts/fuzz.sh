#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang-16, AddressSanitizer and UndefinedBehaviorSanitizer
# into build/fuzz, then runs each for the given number of seconds (default 60), starting from its
# seeds in fuzz/corpus/<name>. Targets run side by side, as many at a time as there are processors
# (FUZZ_JOBS overrides that). What a run learns stays in build/fuzz/corpus/<name>; an input that
# breaks a property or crashes is saved in build/fuzz/crashes/ and fails the script, which then
# prints that input as escaped text and the end of the target's log, so that the failure can be
# reproduced from this output alone. Prints each target's executions per second.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
parallel=${FUZZ_JOBS:-$(nproc)}
scripts/deps.sh clang-16 libclang-rt-16-dev libicu-dev
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DORVEL_BUILD_FUZZ=ON -DORVEL_BUILD_GTK=OFF -DORVEL_BUILD_TESTS=OFF \
  -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/fuzz

# The longest input each target is given: libFuzzer's usual 4,096 bytes, and more where a target
# must cross a size of its own (channel messages travel inside scripts below 8,192 bytes of JSON
# and 1,024 raw bytes, and wait for a fetch from there on).
declare -A max_len=([channel_fetch]=16384)

# A file's bytes on one line: printable ASCII as it is, every other byte (and '\' and "'") as
# \xNN, so that `printf '%b' '<text>'` writes the file again.
escaped() {
  od -An -v -tu1 "$1" | tr -s ' ' '\n' | awk '
    NF { b = $1 + 0
         if (b >= 32 && b < 127 && b != 92 && b != 39) printf "%c", b
         else printf "\\x%02x", b }
    END { print "" }'
}

# Readable stack traces in a crash report, where a symbolizer is installed.
if symbolizer=$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer); then
  export ASAN_SYMBOLIZER_PATH=$symbolizer
fi
mkdir -p build/fuzz/crashes
names=()
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  names+=("$name")
  # Absolute paths: a target may change its current directory.
  corpus=$PWD/build/fuzz/corpus/$name
  log=build/fuzz/$name.log
  mkdir -p "$corpus"
  rm -f "build/fuzz/$name.status"
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  (
    status=0
    build/fuzz/fuzz/"${name}_fuzz" "$corpus" "$PWD/$seeds" -max_total_time="$seconds" \
      -timeout=10 -rss_limit_mb=2048 -max_len="${max_len[$name]:-4096}" -print_final_stats=1 \
      -artifact_prefix="$PWD/build/fuzz/crashes/$name-" >"$log" 2>&1 || status=$?
    echo "$status" >"build/fuzz/$name.status"
  ) &
done
wait

passed=0
failed=0
for name in "${names[@]}"; do
  log=build/fuzz/$name.log
  if [[ $(cat "build/fuzz/$name.status" 2>/dev/null) == 0 ]]; then
    passed=$((passed + 1))
    status=ok
  else
    failed=$((failed + 1))
    status="FAILED (see $log)"
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  printf '%-16s %s  %s runs, %s exec/s\n' "$name" "$status" "${runs:-?}" "${speed:-?}"
  if [[ $status != ok ]]; then
    echo "---- end of $log"
    tail -n 60 "$log"
    artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n 1)
    if [[ -n $artifact && -f $artifact ]]; then
      echo "---- the failing input ($(stat -c %s "$artifact") bytes; printf '%b' writes it):"
      escaped "$artifact"
      echo "---- replay: build/fuzz/fuzz/${name}_fuzz <file of that input>"
    else
      echo "---- no failing input was saved"
    fi
  fi
done
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
