#!/usr/bin/env bash
# Builds the program and runs it with the given arguments.
# Usage: scripts/run.sh [ARGS...]      e.g. scripts/run.sh --list --all
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target yorvel32
exec build/app/yorvel32 "$@"
