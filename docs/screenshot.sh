#!/usr/bin/env bash
# Takes the README's screenshots: the real program under Xvfb and openbox on the README's
# sample events, in a private home, at the scales 1, 1.5 and 2 (QT_SCALE_FACTOR), each with
# its window frame: docs/screenshot.png, docs/screenshot-1.5x.png and docs/screenshot-2x.png.
# Needs Xvfb, openbox, xdotool and ImageMagick's import.
# Usage: docs/screenshot.sh [YORVEL32]      (default build/app/yorvel32)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tests/e2e/harness.sh"
export E2E_SCREEN=1280x1024x24  # room for the window at twice its size
e2e_init "${1:-$root/build/app/yorvel32}"
e2e_wm
command -v import >/dev/null || e2e_fail "needs ImageMagick's import"
for scale in 1 1.5 2; do
  case $scale in
    1) out=screenshot.png ;;
    *) out=screenshot-${scale}x.png ;;
  esac
  QT_SCALE_FACTOR=$scale e2e_start "$root/tests/data/sample.evt"
  win=$(e2e_wait_window Yorvel32)
  read -r x y w h < <(e2e_frame "$win")
  sleep 1  # the first paint done
  import -window root -crop "${w}x${h}+${x}+${y}" +repage "$root/docs/$out"
  e2e_keys "$win" alt+f x
  e2e_wait_exit
  echo "wrote docs/$out"
done
