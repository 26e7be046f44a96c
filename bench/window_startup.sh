#!/usr/bin/env bash
# Times the window's start with hyperfine (Debian package "hyperfine"): from process start
# until the rows of a 1,000-event last file are painted (--bench-startup), beside the same
# build's plain main window of the same size shown and painted (--bench-bare-window) and the
# same window showing one line of text (--bench-label-window). These options end the process
# at once after that paint. --list and --notify (with no notification service: its listing)
# are timed beside them, and then the close, from the close request to the process's end
# (bench/window_close.py). Runs offscreen, then under Xvfb when it is installed. The goals: the
# start at most the one-label window, beyond that 1.25 times the bare window; the close
# within 20 ms.
#
#   bench/window_startup.sh [YORVEL32]      (default build/app/yorvel32; use a Release build)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
program="${1:-$here/../build/app/yorvel32}"
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }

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
  hyperfine -N --warmup 5 --runs "${RUNS:-40}" \
    -n "rows painted ($1)" "$program --bench-startup" \
    -n "one-label window ($1)" "$program --bench-label-window" \
    -n "bare window ($1)" "$program --bench-bare-window" \
    -n "terminal listing ($1)" "$program --list" \
    -n "notification, no service ($1)" "$program --notify"
  python3 "$here/window_close.py" "$program" "${RUNS:-40}"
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
