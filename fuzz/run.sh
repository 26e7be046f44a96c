#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 60): the event file
# reader seeded with a copy of tests/data, the vCard and the iCalendar reader each with a copy
# of their files in tests/data/interchange and fuzz/seeds, and with their dictionary, the sync
# state reader with tests/sync/data/state and its dictionary, the server's multistatus reader with
# tests/sync/data/dav and fuzz/seeds/multistatus. Exits non-zero on a crash, a leak or a hang; the
# input that caused it is kept under the build folder's artifacts/.
#
#   fuzz/run.sh [SECONDS]        YORVEL_FUZZ_BUILD overrides the build folder.
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${YORVEL_FUZZ_BUILD:-$root/build-fuzz}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DYORVEL_FUZZ=ON -DYORVEL_GUI=OFF -DYORVEL_TESTS=OFF -DYORVEL_BENCH=OFF
ninja -C "$build" fuzz_eventfile fuzz_vcard fuzz_icalendar fuzz_syncstate fuzz_multistatus

# The fuzzer adds what it finds to its first corpus folder; keep the fixtures as they are.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts" "$work/eventfile" "$work/vcard" "$work/icalendar" "$work/syncstate" "$work/multistatus"
cp "$root"/tests/data/*.evt "$work/eventfile"/
cp "$root"/tests/data/interchange/*.vcf "$root"/fuzz/seeds/vcard/* "$work/vcard"/
cp "$root"/tests/data/interchange/*.ics "$root"/fuzz/seeds/icalendar/* "$work/icalendar"/
cp "$root"/tests/sync/data/state/* "$work/syncstate"/
cp "$root"/tests/sync/data/dav/* "$root"/fuzz/seeds/multistatus/* "$work/multistatus"/

run() {
  local target=$1 corpus=$2
  shift 2
  "$build/fuzz/$target" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/artifacts/$target-" \
    "$@" "$corpus"
}
run fuzz_eventfile "$work/eventfile"
run fuzz_vcard "$work/vcard" -dict="$root/fuzz/vcard.dict"
run fuzz_icalendar "$work/icalendar" -dict="$root/fuzz/icalendar.dict"
run fuzz_syncstate "$work/syncstate" -dict="$root/fuzz/syncstate.dict"
run fuzz_multistatus "$work/multistatus" -dict="$root/fuzz/multistatus.dict"
