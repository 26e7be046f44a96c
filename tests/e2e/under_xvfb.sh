#!/usr/bin/env bash
# Runs a test program under a private Xvfb on Qt's X11 platform; skipped only when Xvfb is
# missing. A test that skips itself there (it found no X server) fails this run.
# Usage: under_xvfb.sh PROGRAM [ARGS...]
set -u
source "$(dirname "$0")/harness.sh"

command -v Xvfb >/dev/null || { echo "SKIP: Xvfb is not installed (scripts/deps.sh installs xvfb)"; exit "$E2E_SKIP"; }
e2e_xvfb
export QT_QPA_PLATFORM=xcb
# With xdotool the lock-key test also presses Caps Lock and sees the state change.
command -v xdotool >/dev/null && export YORVEL_TOGGLE_CAPS=1

status=0
"$@" >"$E2E_DIR/out" 2>&1 || status=$?
cat "$E2E_DIR/out"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^\[  SKIPPED \]' "$E2E_DIR/out"; then
    echo "FAIL: a test skipped itself under Xvfb" >&2
    exit 1
fi
