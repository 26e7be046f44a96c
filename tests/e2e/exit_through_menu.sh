#!/usr/bin/env bash
# The program starts on the last file, shows its window, and File > Exit, pressed on the
# keyboard, ends it; the settings file then holds the settings and the recent files.
# Usage: exit_through_menu.sh YORVEL32 SAMPLE_EVT
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"

cp "$2" "$E2E_DIR/sample.evt"
printf '[Event Codes]\nWarning Days=14\nShow All=1\n[Recent File List]\nFile1=%s\n' \
    "$E2E_DIR/sample.evt" >"$E2E_SETTINGS"

e2e_start
win=$(e2e_wait_window Yorvel32)
e2e_keys "$win" alt+f x
status=0
e2e_wait_exit || status=$?
[ "$status" -eq 0 ] || e2e_fail "exit status $status"

printf '[Event Codes]\nWarning Days=14\nShow All=1\n[Recent File List]\nFile1=%s\n' \
    "$E2E_DIR/sample.evt" >"$E2E_DIR/expected.INI"
e2e_expect_file "$E2E_SETTINGS" "$E2E_DIR/expected.INI"
cmp -s "$2" "$E2E_DIR/sample.evt" || e2e_fail "the event file was changed"
echo "PASS"
