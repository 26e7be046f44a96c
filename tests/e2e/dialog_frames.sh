#!/usr/bin/env bash
# Under a real window manager (openbox): every dialog and the message box stand centred frame
# over frame on the main window, and each dialog asks the window manager for a close box only
# where its template has a system menu, never for a minimise or maximise box.
# Usage: dialog_frames.sh YORVEL32 FILE.EVT
# With E2E_SCREENSHOTS set to a folder, a picture of the screen with each window is kept there.
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"
e2e_wm

e2e_start "$2"
win=$(e2e_wait_window Yorvel32)
read -r fx fy fw fh < <(e2e_frame "$win")

shoot() {
    if [ -n "${E2E_SCREENSHOTS:-}" ] && command -v import >/dev/null; then
        sleep 0.3
        import -window root "$E2E_SCREENSHOTS/$1.png"
    fi
}

# Twice the centres are compared, so that the odd pixel of an odd difference is allowed for.
expect_centred() {
    local name=$1 x y w h
    read -r x y w h < <(e2e_frame "$2")
    local dx=$(((2 * x + w) - (2 * fx + fw))) dy=$(((2 * y + h) - (2 * fy + fh)))
    if [ "${dx#-}" -gt 1 ] || [ "${dy#-}" -gt 1 ]; then
        e2e_fail "\"$name\" stands at $x,$y ${w}x$h, not centred on the main window at $fx,$fy ${fw}x$fh"
    fi
}

# _MOTIF_WM_HINTS: flags, functions, decorations. Functions count only when flagged (bit 0),
# and their bit 0 would mean "all but those listed"; minimise is 0x8, maximise 0x10, close 0x20.
expect_buttons() {
    local name=$1 win=$2 closeBox=$3 hints flags functions decorations rest
    hints=$(xprop -id "$win" _MOTIF_WM_HINTS | sed -n 's/.*= *//p')
    IFS=', ' read -r flags functions decorations rest <<<"$hints"
    [ -n "$flags" ] && (( flags & 1 )) || e2e_fail "\"$name\" leaves its buttons to the window manager ($hints)"
    (( functions & 1 )) && e2e_fail "\"$name\" asks for every function but some ($hints)"
    (( functions & 0x18 )) && e2e_fail "\"$name\" asks for a minimise or maximise box ($hints)"
    if (( flags & 2 )) && (( decorations & 0x61 )); then
        e2e_fail "\"$name\" asks for minimise or maximise decorations ($hints)"
    fi
    [ $(( (functions & 0x20) != 0 )) -eq "$closeBox" ] || e2e_fail "\"$name\": close box $closeBox expected ($hints)"
}

e2e_keys "$win" ctrl+d
dialog=$(e2e_wait_window "Number of Warning Days")
expect_centred "Number of Warning Days" "$dialog"
expect_buttons "Number of Warning Days" "$dialog" 0
shoot warning_days
e2e_keys "$dialog" Escape

e2e_keys "$win" Insert
dialog=$(e2e_wait_window "Add New Event")
expect_centred "Add New Event" "$dialog"
expect_buttons "Add New Event" "$dialog" 1
shoot add_new_event
e2e_keys "$dialog" Escape

e2e_keys "$win" alt+h a
dialog=$(e2e_wait_window "About Yorvel")
expect_centred "About Yorvel" "$dialog"
expect_buttons "About Yorvel" "$dialog" 0
shoot about
e2e_keys "$dialog" Escape

# Down selects the nearest event, Delete asks first.
e2e_keys "$win" Down Delete
box=$(e2e_wait_window Yorvel)
expect_centred "the message box" "$box"
expect_buttons "the message box" "$box" 1
shoot message_box
e2e_keys "$box" Escape
echo "PASS"
