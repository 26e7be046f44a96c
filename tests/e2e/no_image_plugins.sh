#!/usr/bin/env bash
# No start loads an image-format plugin: every picture it reads (the toolbar's and the event
# types' at both sizes, Qt's own toolbar extension) goes to its named decoder, and the
# registration writes and compares the icons' files as bytes, the first start as every other.
# Usage: no_image_plugins.sh YORVEL32 SAMPLE_EVT
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"

cp "$2" "$E2E_DIR/sample.evt"
entry="$XDG_DATA_HOME/applications/yorvel32.desktop"
for start in first second; do
    e2e_start "$E2E_DIR/sample.evt"
    win=$(e2e_wait_window Yorvel32)
    # The registration follows the window's first paint by a moment (the second start finds
    # its files current and writes nothing, so a second is given to it).
    for _ in $(seq 100); do [ -f "$entry" ] && break; sleep 0.05; done
    [ -f "$entry" ] || e2e_fail "the $start start wrote no desktop entry"
    sleep 1
    plugins=$(grep '/imageformats/' "/proc/$E2E_PID/maps" | awk '{print $6}' | sort -u || true)
    [ -z "$plugins" ] || e2e_fail "the $start start loaded image-format plugins: $plugins"
    e2e_keys "$win" alt+f x
    status=0
    e2e_wait_exit || status=$?
    [ "$status" -eq 0 ] || e2e_fail "the $start start ended with status $status"
done
echo "PASS"
