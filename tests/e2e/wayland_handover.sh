#!/usr/bin/env bash
# One window per user on Wayland, in Weston's headless backend and with no X server at all:
# with the window running on file A, a second start for file B, with the launcher's
# activation token, hands B over and ends at once with status 0; the one window opens B. The
# token goes to the compositor with the window's activation where it offers xdg-activation.
# A screenshot of Weston's output is taken; the window then ends as at the session's end (SIGTERM) and
# leaves B first in the recent files, A second.
# Usage: wayland_handover.sh YORVEL32 SAMPLE_EVT
set -euo pipefail
. "$(dirname "$0")/harness.sh"
E2E_PROGRAM=$1
e2e_home
e2e_weston headless

cp "$2" "$E2E_DIR/a.evt"
cp "$2" "$E2E_DIR/b.evt"
e2e_start "$E2E_DIR/a.evt"
e2e_wait_toplevel Yorvel32 >/dev/null

token="e2e-token-$$"
status=0
XDG_ACTIVATION_TOKEN=$token timeout "$E2E_TIMEOUT" "$E2E_PROGRAM" "$E2E_DIR/b.evt" \
    >"$E2E_DIR/second.out" 2>"$E2E_DIR/second.err" </dev/null || status=$?
[ "$status" -eq 0 ] || e2e_fail "the second start ended with status $status: $(cat "$E2E_DIR/second.err")"
[ ! -s "$E2E_DIR/second.err" ] || e2e_fail "the second start said: $(cat "$E2E_DIR/second.err")"
# Requests are read in turn on the window's one thread: once this one is acknowledged, the
# open of B before it has been carried out.
"$E2E_PROGRAM" --send '[activate()]' >/dev/null || e2e_fail "the window did not answer"
windows=$(grep -c '\.set_title("Yorvel32")$' "$E2E_DIR/stderr" || true)
[ "$windows" -eq 1 ] || e2e_fail "$windows windows named Yorvel32"
if grep -q 'global([0-9]*, "xdg_activation_v1"' "$E2E_DIR/stderr"; then
    grep -q "xdg_activation_v1@[0-9]*\.activate(\"$token\"" "$E2E_DIR/stderr" ||
        e2e_fail "the window was not activated with the launcher's token"
else
    echo "note: this Weston has no xdg_activation_v1; the token is not seen"
fi

e2e_weston_shot "$E2E_DIR/shot.png"
[ "$(head -c 8 "$E2E_DIR/shot.png" | od -A n -t x1 | tr -d ' ')" = 89504e470d0a1a0a ] || e2e_fail "the screenshot is no PNG"

kill -TERM "$E2E_PID"
e2e_expect_exit0 "after SIGTERM"
e2e_expect_recent "$E2E_DIR/b.evt" "$E2E_DIR/a.evt"
echo "PASS"
