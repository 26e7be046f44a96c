#!/usr/bin/env bash
# A first run: Insert opens Add New Event with today's date, the message is typed, Enter adds
# the event, Ctrl+S asks for a name (Save As) and writes the file; File > Exit then ends the
# program without a question. The file's bytes and the settings are compared.
# Usage: add_event.sh YORVEL32
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"

e2e_start
win=$(e2e_wait_window Yorvel32)
today=$(date +%Y%m%d)
e2e_keys "$win" Insert
dialog=$(e2e_wait_window "Add New Event")
# Month, day and year hold today; Birthday is preselected; four tabs reach the message.
e2e_keys "$dialog" Tab Tab Tab Tab
e2e_type "$dialog" "Dinner with Ada"
e2e_keys "$dialog" Return

e2e_keys "$win" ctrl+s
saveAs=$(e2e_wait_window "Save As")
e2e_keys "$saveAs" ctrl+a
e2e_type "$saveAs" "$E2E_DIR/ada.evt"
e2e_keys "$saveAs" Return
e2e_wait_file "$E2E_DIR/ada.evt"
[ "$(date +%Y%m%d)" = "$today" ] || { echo "SKIP: the date changed during the test"; exit "$E2E_SKIP"; }

e2e_keys "$win" alt+f x
e2e_expect_exit0

e2e_birthday_file "$E2E_DIR/expected.evt" "$today" "Dinner with Ada"
e2e_expect_file "$E2E_DIR/ada.evt" "$E2E_DIR/expected.evt"

printf '[Event Codes]\nWarning Days=30\nShow All=0\n[Recent File List]\nFile1=%s\n' \
    "$E2E_DIR/ada.evt" >"$E2E_DIR/expected.INI"
e2e_expect_file "$E2E_SETTINGS" "$E2E_DIR/expected.INI"
echo "PASS"
