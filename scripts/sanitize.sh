#!/usr/bin/env bash
# Builds and runs the unit tests under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/)
# and the tests of what threads share under ThreadSanitizer (build-tsan/), with GCC. Core and tests
# only: the GTK layer is not built. Warnings are not errors here: the regular build checks them, and
# the sanitizers mislead GCC into false ones. Extra arguments go to both test programs (e.g. a gtest
# filter).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh  # GCC's sanitizer libraries come with it

configure() {  # folder, sanitizers
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DORVEL_SANITIZE="$2" -DORVEL_BUILD_GTK=OFF -DORVEL_BUILD_BENCH=OFF \
    -DORVEL_WARNINGS_AS_ERRORS=OFF >/dev/null
}

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

started=$SECONDS
configure build-asan "address,undefined"
cmake --build build-asan --target orvel_unit_tests
build-asan/tests/orvel_unit_tests --gtest_brief=1 "$@"
echo "address and undefined-behaviour sanitizers: passed in $((SECONDS - started)) s"

started=$SECONDS
configure build-tsan thread
cmake --build build-tsan --target orvel_concurrency_tests
build-tsan/tests/orvel_concurrency_tests --gtest_brief=1 "$@"
echo "thread sanitizer: passed in $((SECONDS - started)) s"
