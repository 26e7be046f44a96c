#!/usr/bin/env bash
# The window on Wayland, in Weston: the program takes Qt's Wayland plugin by itself though an X
# server is there too, under the desktop entry's app id. Options > Add New Event, chosen in the
# menu, opens the dialog as a child of the main window (the compositor places it); the event is
# typed in; File > Exit asks about saving it in a message box, a child too, and is cancelled;
# Ctrl+S asks for a name in a file dialog, another child, and writes the file; File > Exit
# then ends the program without a question. Weston's headless backend has no input devices, so
# the keys go in through its X11 backend, a window of the test's own X server.
# Usage: wayland_window.sh YORVEL32
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"
e2e_weston x11

e2e_start
main=$(e2e_wait_toplevel Yorvel32)
grep -q "$main.set_app_id(\"yorvel32\")" "$E2E_DIR/stderr" || e2e_fail "the window's app id is not yorvel32"
today=$(date +%Y%m%d)

# A child of the main window: the compositor, told the parent, places it.
expect_child() {
    grep -q "$1.set_parent($main)" "$E2E_DIR/stderr" || e2e_fail "\"$2\" is not the main window's child"
}

mark=$(e2e_wayland_mark)
e2e_wkeys alt+o
deadline=$((SECONDS + E2E_TIMEOUT))
until tail -n "+$((mark + 1))" "$E2E_DIR/stderr" | grep -q '\.get_popup('; do
    [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the Options menu did not open"
    sleep 0.1
done
e2e_wkeys a
dialog=$(e2e_wait_toplevel "Add New Event" "$mark")
expect_child "$dialog" "Add New Event"
# Month, day and year hold today; Birthday is preselected; four tabs reach the message.
e2e_wkeys Tab Tab Tab Tab
e2e_wtype "Dinner with Ada"
mark=$(e2e_wayland_mark)
e2e_wkeys Return
e2e_wait_keyboard "$main" "$mark"

# File > Exit asks first about the unsaved event, in a message box over the window; Esc, for
# Cancel, keeps the program.
mark=$(e2e_wayland_mark)
e2e_wkeys alt+f x
box=$(e2e_wait_toplevel Yorvel "$mark")
expect_child "$box" "the message box"
mark=$(e2e_wayland_mark)
e2e_wkeys Escape
e2e_wait_keyboard "$main" "$mark"

mark=$(e2e_wayland_mark)
e2e_wkeys ctrl+s
saveAs=$(e2e_wait_toplevel "Save As" "$mark")
expect_child "$saveAs" "Save As"
e2e_wkeys ctrl+a
e2e_wtype "$E2E_DIR/ada.evt"
mark=$(e2e_wayland_mark)
e2e_wkeys Return
e2e_wait_file "$E2E_DIR/ada.evt"
[ "$(date +%Y%m%d)" = "$today" ] || { echo "SKIP: the date changed during the test"; exit "$E2E_SKIP"; }
e2e_wait_keyboard "$main" "$mark"

e2e_wkeys alt+f x
e2e_expect_exit0
grep -q 'xcb' <(grep -av '^\[ *[0-9.]*\] ' "$E2E_DIR/stderr") && e2e_fail "the program spoke of X11"

e2e_birthday_file "$E2E_DIR/expected.evt" "$today" "Dinner with Ada"
e2e_expect_file "$E2E_DIR/ada.evt" "$E2E_DIR/expected.evt"
echo "PASS"
