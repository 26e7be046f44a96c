#!/usr/bin/env bash
# Takes docs/screenshot.png: the real program under Xvfb on the README's sample events, in a
# private home. Needs Xvfb, xdotool and ImageMagick's import.
# Usage: docs/screenshot.sh [YORVEL32]      (default build/app/yorvel32)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/harness.sh"
e2e_init "${1:-$root/build/app/yorvel32}"
command -v import >/dev/null || e2e_fail "needs ImageMagick's import"
e2e_start "$root/tests/data/sample.evt"
win=$(e2e_wait_window Yorvel32)
sleep 1  # the first paint done
import -window "$win" "$root/docs/screenshot.png"
e2e_keys "$win" alt+f x
e2e_wait_exit
echo "wrote docs/screenshot.png"
