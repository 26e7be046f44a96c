#!/usr/bin/env bash
# Builds the program and runs it with the given arguments, from the caller's folder, so
# relative file names work; everything the build prints goes to standard error.
# Usage: scripts/run.sh [ARGS...]      e.g. scripts/run.sh tests/data/sample.evt
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh" >&2
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >&2
cmake --build "$root/build" --target yorvel32 >&2
exec "$root/build/app/yorvel32" "$@"
