#!/usr/bin/env bash
# Times the window's start: from process start until the rows of a 1,000-event last file are
# painted (--bench-startup, which ends the process right after that paint), beside the floors
# Qt itself sets, the plainest Qt programs of the same window size (bench_reference_window:
# one line of text in a label, and a bare main window) and this build's own bare window
# (--bench-bare-window: the launcher and module loaded, nothing built). --list and --notify
# (with no notification service: its listing) are timed in the same rounds, then the close,
# from the close request to the window off the screen (under X11) and to the process's end
# (bench/window_close.py). All are run in
# alternation, round after round (bench/alternate.py), so the machine's drift touches each
# alike. Runs offscreen, then under Xvfb when it is installed. The goals: the start at most
# the one-label window, beyond that 1.25 times the bare one; the window off the screen within
# 20 ms of the close request.
#
#   bench/window_startup.sh [YORVEL32 [REFERENCE_WINDOW]]
#       (defaults build/app/yorvel32 and build/bench/bench_reference_window; use a Release
#        build; ROUNDS=N sets the rounds, 40 by default)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../build/app/yorvel32}"
reference="${2:-$(dirname "$program")/../bench/bench_reference_window}"
[ -x "$reference" ] || { echo "no reference window program at $reference" >&2; exit 1; }

work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
python3 - "$work/thousand.evt" <<'PY'
import random, struct, sys
random.seed(1996)
def text(b):
    return bytes([len(b)]) + b
out = text(b"Yorvel for Win95 v2.0") + bytes([0x1A]) + struct.pack("<I", 1000)
for i in range(1000):
    date = random.randint(1930, 2020) * 10000 + random.randint(1, 12) * 100 + random.randint(1, 28)
    kind = (0, 1, 0, 3, 4)[i % 5]
    out += struct.pack("<ii", kind, date) + text(b"Event number %d for someone" % i)
open(sys.argv[1], "wb").write(out)
PY

# A private home: the settings name the 1,000-event file as the last one, and the desktop
# registration of every start writes there.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
printf '[Recent File List]\nFile1=%s\n' "$work/thousand.evt" >"$XDG_CONFIG_HOME/yorvel32.INI"
unset WAYLAND_DISPLAY SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

run() {
  python3 "$here/alternate.py" "${ROUNDS:-40}" \
    "rows painted=$program --bench-startup" \
    "Qt one-label window=$reference 500 400 --label" \
    "Qt bare window=$reference 500 400" \
    "our bare window=$program --bench-bare-window" \
    "yorvel32 --list=$program --list" \
    "yorvel32 --notify, no service=$program --notify"
  python3 "$here/window_close.py" "$program" "${ROUNDS:-40}"
}

echo "== offscreen"
QT_QPA_PLATFORM=offscreen run offscreen

if command -v Xvfb >/dev/null; then
  mkfifo "$work/displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/displayfd" 2>/dev/null &
  xvfb_pid=$!
  read -r -t 20 display <"$work/displayfd"
  echo "== Xvfb :$display"
  unset QT_QPA_PLATFORM
  DISPLAY=":$display" run Xvfb
else
  echo "Xvfb is not installed: no figures under X11" >&2
fi
