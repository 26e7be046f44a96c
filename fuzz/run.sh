#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs the event file reader for SECONDS (default 60),
# seeded with a copy of tests/data. Exits non-zero on a crash, a leak or a hang; the input that
# caused it is kept under the build folder's artifacts/.
#
#   fuzz/run.sh [SECONDS]        YORVEL_FUZZ_BUILD overrides the build folder.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${YORVEL_FUZZ_BUILD:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYORVEL_FUZZ=ON -DYORVEL_GUI=OFF -DYORVEL_TESTS=OFF -DYORVEL_BENCH=OFF
ninja -C "$build" fuzz_eventfile

# The fuzzer adds what it finds to its first corpus folder; keep the fixtures as they are.
corpus="$(mktemp -d)"
trap 'rm -rf "$corpus"' EXIT
cp "$root"/tests/data/*.evt "$corpus"/
mkdir -p "$build/artifacts"

"$build/fuzz/fuzz_eventfile" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$build/artifacts/" \
  "$corpus"
