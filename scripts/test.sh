#!/usr/bin/env bash
# Builds everything and runs the tests.
# Usage: scripts/test.sh [--werror] [--sanitize] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
werror=OFF sanitize=OFF dir=build
for arg in "$@"; do
  case "$arg" in
    --werror) werror=ON ;;
    --sanitize) sanitize=ON ;;
    *) dir="$arg" ;;
  esac
done
scripts/deps.sh
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYORVEL_WERROR="$werror" -DYORVEL_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
