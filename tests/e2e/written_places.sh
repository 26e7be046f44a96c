#!/usr/bin/env bash
# Every file a run writes lies in a place the about box names: a run that opens a file dialog,
# sets At Login, adds an event and is ended by SIGTERM, in a fresh home; then each file found
# under the home and the runtime folder is matched to the about box's words for its place.
# Usage: written_places.sh YORVEL32 FILE.EVT
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"
about=$(sed -n '/kAboutItems\[\]/,/^};/p' "$(dirname "$0")/../../resources/dialogs.cpp")
[ -n "$about" ] || e2e_fail "the about box's items were not found"

cp "$2" "$E2E_DIR/family.evt"
e2e_start "$E2E_DIR/family.evt"
win=$(e2e_wait_window Yorvel32)
e2e_keys "$win" ctrl+o
open=$(e2e_wait_window Open)
e2e_keys "$open" Escape
e2e_keys "$win" alt+o l w
e2e_keys "$win" Insert
dialog=$(e2e_wait_window "Add New Event")
e2e_keys "$dialog" Return
sleep 0.5
kill -TERM "$E2E_PID"
e2e_wait_exit >/dev/null || true

# The words of the about box that name the place of each file; the event file is the user's.
place_of() {
    case "$1" in
        "$E2E_DIR/family.evt") echo "your event files" ;;
        "$XDG_CONFIG_HOME/yorvel32.INI") echo "yorvel32.INI" ;;
        "$XDG_CONFIG_HOME/yorvel32.INI.lock") echo "yorvel32.INI.lock" ;;
        "$XDG_CONFIG_HOME/QtProject.conf") echo "QtProject.conf" ;;
        "$XDG_CONFIG_HOME"/yorvel32-recovered-*.evt) echo "a recovery file beside the settings" ;;
        "$XDG_CONFIG_HOME/autostart/yorvel32.desktop") echo "autostart/yorvel32.desktop" ;;
        "$XDG_DATA_HOME"/*) echo "under \$XDG_DATA_HOME (~/.local/share)" ;;
        "$HOME/.local/state/yorvel32"/*) echo "\$XDG_STATE_HOME/yorvel32" ;;
        "$XDG_RUNTIME_DIR"/yorvel32*) echo "its request channel in \$XDG_RUNTIME_DIR" ;;
        *) echo "" ;;
    esac
}
found=0
while IFS= read -r file; do
    found=$((found + 1))
    words=$(place_of "$file")
    [ -n "$words" ] || e2e_fail "$file is written, in no place the about box names"
    grep -qF -- "$words" <<<"$about" || e2e_fail "$file is written, but the about box does not say \"$words\""
done < <(find "$E2E_DIR" -path "$E2E_DIR/displayfd" -prune -o -path "$E2E_DIR/xvfb.log" -prune \
    -o -path "$E2E_DIR/stdout" -prune -o -path "$E2E_DIR/stderr" -prune -o \( -type f -o -type s \) -print)
ls "$XDG_CONFIG_HOME"/yorvel32-recovered-*.evt >/dev/null 2>&1 || e2e_fail "no recovery file was written"
[ -f "$XDG_CONFIG_HOME/autostart/yorvel32.desktop" ] || e2e_fail "At Login wrote no entry"
echo "PASS ($found files)"
