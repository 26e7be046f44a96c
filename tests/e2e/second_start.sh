#!/usr/bin/env bash
# One window per user: with the window running on file A, the desktop entry's Exec line is run
# for file B as a file manager runs it. That second start hands B to the window and ends at
# once with status 0; the one window opens B, which File > Exit then leaves first in the
# recent files, A second. The launcher's startup id goes along: the window names that launch
# as the window manager reads it.
# Usage: second_start.sh YORVEL32 SAMPLE_EVT
set -euo pipefail
. "$(dirname "$0")/harness.sh"
e2e_init "$1"

cp "$2" "$E2E_DIR/a.evt"
cp "$2" "$E2E_DIR/b.evt"
e2e_start "$E2E_DIR/a.evt"
win=$(e2e_wait_window Yorvel32)

# The registration follows the window's first paint by a moment.
entry="$XDG_DATA_HOME/applications/yorvel32.desktop"
for _ in $(seq 100); do [ -f "$entry" ] && break; sleep 0.05; done
[ -f "$entry" ] || e2e_fail "the start wrote no desktop entry"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
case "$exec_line" in *" -- %f") ;; *) e2e_fail "Exec line without -- %f: $exec_line" ;; esac
# The entry's quoting is the shell's within double quotes; %f becomes the one file.
command=${exec_line/\%f/$(printf %q "$E2E_DIR/b.evt")}
status=0
launch="e2e-launch-$$_TIME$(date +%s)"
DESKTOP_STARTUP_ID=$launch eval "timeout $E2E_TIMEOUT $command" >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.err" </dev/null || status=$?
[ "$status" -eq 0 ] || e2e_fail "the second start ended with status $status: $(cat "$E2E_DIR/second.err")"
[ ! -s "$E2E_DIR/second.err" ] || e2e_fail "the second start said: $(cat "$E2E_DIR/second.err")"

# On this test's own X server: the one window, of the first process.
windows=$(xdotool search --all --onlyvisible --name '^Yorvel32$' 2>/dev/null | wc -l)
[ "$windows" -eq 1 ] || e2e_fail "$windows windows named Yorvel32"
[ "$(xdotool search --all --onlyvisible --pid "$E2E_PID" --name '^Yorvel32$' 2>/dev/null)" = "$win" ] ||
    e2e_fail "the window is not the first process's"

# Requests are read in turn on the window's one thread: once this one is acknowledged, the
# open of B before it has been carried out.
"$E2E_PROGRAM" --send '[activate()]' >/dev/null || e2e_fail "the window did not answer"
startup_id=$(xprop -id "$win" _NET_STARTUP_ID 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p')
[ "$startup_id" = "$launch" ] || e2e_fail "the window names the launch \"$startup_id\", not \"$launch\""
e2e_keys "$win" alt+f x
e2e_expect_exit0
e2e_expect_recent "$E2E_DIR/b.evt" "$E2E_DIR/a.evt"
echo "PASS"
