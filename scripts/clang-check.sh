#!/usr/bin/env bash
# The Clang lane: builds the core and the unit tests with clang-16 into build/clang, as a Debug
# build (so that the thread checks of support/thread_check.h are in) with warnings as errors,
# among them Clang's thread-safety analysis of the locks' annotations (-Wthread-safety,
# support/thread_annotations.h); then runs the unit tests. The GTK layer is not built. Extra
# arguments go to the test program (e.g. a gtest filter).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh clang-16

started=$SECONDS
cmake -S . -B build/clang -G Ninja -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug \
  -DORVEL_BUILD_GTK=OFF -DORVEL_BUILD_BENCH=OFF -DORVEL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build/clang --target orvel_unit_tests
build/clang/tests/orvel_unit_tests --gtest_brief=1 "$@"
echo "clang: built and passed in $((SECONDS - started)) s"
