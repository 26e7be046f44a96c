#!/usr/bin/env bash
# Takes docs/screenshot-wayland.png: the real program as a native Wayland window in Weston's
# headless backend, on the README's sample events, in a private home, cut from Weston's output
# to the window and its title bar (which Qt draws: Weston draws none). Needs weston and
# qt6-wayland (scripts/deps.sh) and ImageMagick's convert.
# Usage: docs/screenshot-wayland.sh [YORVEL32]      (default build/app/yorvel32)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/harness.sh"
E2E_PROGRAM="${1:-$root/build/app/yorvel32}"
command -v convert >/dev/null || { echo "needs ImageMagick's convert" >&2; exit 1; }
e2e_home
e2e_weston headless
e2e_start "$root/tests/data/sample.evt"
e2e_wait_toplevel Yorvel32 >/dev/null
sleep 1  # the first paint done
e2e_weston_shot "$E2E_DIR/output.png"
convert "$E2E_DIR/output.png" -trim +repage "$root/docs/screenshot-wayland.png"
kill -TERM "$E2E_PID"
e2e_wait_exit
echo "wrote docs/screenshot-wayland.png"
