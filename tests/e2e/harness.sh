# The real program under Xvfb, driven with real key presses. Source this file, then:
#   e2e_init YORVEL32      a private home and X server (skips the test when Xvfb is missing)
#   e2e_xvfb               the same without a program or the tools that drive it
#   e2e_wm                 a window manager (openbox) on that server (skips when it is missing)
#   e2e_frame WIN          the window's outer rectangle as the window manager framed it: X Y W H
#   e2e_start ARGS...      runs the program in the background
#   e2e_wait_window NAME   waits for a shown window of the program with that title; its id
#   e2e_keys WIN KEYS...   focuses the window, presses the keys (xdotool names: alt+f, Return)
#   e2e_type WIN TEXT      focuses the window, types the text
#   e2e_wait_exit          waits for the program to end; its exit status
#   e2e_expect_file PATH EXPECTED_PATH    byte for byte, with a hex dump of both on a difference
# Everything it started is ended and its folder removed when the test's shell exits.

E2E_SKIP=77
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_DIR:-}" ]; then
        [ -s "$E2E_DIR/stderr" ] && { echo "--- the program's standard error:" >&2; cat "$E2E_DIR/stderr" >&2; }
    fi
    exit 1
}

# Each step may fail (a process already gone, or ended by a signal) without stopping the
# rest: under set -e a failed wait would otherwise leave the X server running.
e2e_cleanup() {
    if [ -n "${E2E_PID:-}" ] && kill -0 "$E2E_PID" 2>/dev/null; then
        kill "$E2E_PID" 2>/dev/null || true
        wait "$E2E_PID" 2>/dev/null || true
    fi
    if [ -n "${E2E_WM_PID:-}" ]; then
        # A window manager keeps nothing worth a clean exit, and one that failed may not answer.
        kill -KILL "$E2E_WM_PID" 2>/dev/null || true
        wait "$E2E_WM_PID" 2>/dev/null || true
    fi
    if [ -n "${E2E_XVFB_PID:-}" ]; then
        kill "$E2E_XVFB_PID" 2>/dev/null || true
        wait "$E2E_XVFB_PID" 2>/dev/null || true
    fi
    [ -n "${E2E_DIR:-}" ] && rm -rf "$E2E_DIR"
    return 0
}

e2e_init() {
    E2E_PROGRAM=$1
    local tool
    for tool in Xvfb xdotool xwininfo; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed (scripts/deps.sh installs xvfb, xdotool and x11-utils)"
            exit "$E2E_SKIP"
        fi
    done
    e2e_xvfb
}

# A private home and X server for whatever runs next; DISPLAY names the server.
e2e_xvfb() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/yorvel-e2e-XXXXXX")
    trap e2e_cleanup EXIT
    export HOME="$E2E_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_RUNTIME_DIR="$E2E_DIR/runtime" XDG_DATA_DIRS="$E2E_DIR/no-system-data"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY SESSION_MANAGER
    export LC_ALL=C.UTF-8

    # Xvfb picks a free display and writes its number to the descriptor it is given.
    mkfifo "$E2E_DIR/displayfd"
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp 3>"$E2E_DIR/displayfd" 2>"$E2E_DIR/xvfb.log" &
    E2E_XVFB_PID=$!
    local display
    read -r -t "$E2E_TIMEOUT" display <"$E2E_DIR/displayfd" || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
    export DISPLAY=":$display"
    E2E_SETTINGS="$XDG_CONFIG_HOME/yorvel32.INI"
}

e2e_wm() {
    command -v openbox >/dev/null || { echo "SKIP: openbox is not installed (scripts/deps.sh installs it)"; exit "$E2E_SKIP"; }
    command -v xprop >/dev/null || { echo "SKIP: xprop is not installed (scripts/deps.sh installs x11-utils)"; exit "$E2E_SKIP"; }
    # Its themes live in the system data folders the private home leaves out.
    XDG_DATA_DIRS=/usr/local/share:/usr/share openbox --sm-disable >"$E2E_DIR/wm.log" 2>&1 &
    E2E_WM_PID=$!
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "openbox did not start: $(cat "$E2E_DIR/wm.log")"
        sleep 0.1
    done
}

e2e_frame() {
    local win=$1 deadline=$((SECONDS + E2E_TIMEOUT)) extents
    # The window manager tells the frame's sizes once it has framed the window.
    until extents=$(xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p') && [ -n "$extents" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "window $win was not framed"
        sleep 0.1
    done
    local left right top bottom x y w h
    IFS=', ' read -r left right top bottom <<<"$extents"
    read -r x y w h < <(xwininfo -id "$win" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
        /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}')
    echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}

e2e_start() {
    "$E2E_PROGRAM" "$@" >"$E2E_DIR/stdout" 2>"$E2E_DIR/stderr" &
    E2E_PID=$!
}

e2e_wait_window() {
    local name=$1 deadline=$((SECONDS + E2E_TIMEOUT)) win
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before showing \"$name\""
        win=$(xdotool search --all --onlyvisible --pid "$E2E_PID" --name "^${name}\$" 2>/dev/null | head -n 1) || true
        if [ -n "$win" ]; then
            echo "$win"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "no window \"$name\" within ${E2E_TIMEOUT}s"
}

e2e_focus() {
    xdotool windowfocus --sync "$1" || e2e_fail "cannot focus window $1"
    sleep 0.2  # let Qt take the focus in before the keys arrive
}

e2e_keys() {
    local win=$1
    shift
    e2e_focus "$win"
    xdotool key --clearmodifiers --delay 100 "$@"
}

e2e_type() {
    e2e_focus "$1"
    xdotool type --clearmodifiers --delay 20 "$2"
}

e2e_wait_exit() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while kill -0 "$E2E_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "the program did not end within ${E2E_TIMEOUT}s"
        sleep 0.1
    done
    local status=0
    wait "$E2E_PID" || status=$?
    E2E_PID=
    return "$status"
}

e2e_expect_file() {
    [ -f "$1" ] || e2e_fail "$1 was not written"
    if ! cmp -s "$1" "$2"; then
        echo "--- written:" >&2
        od -A d -t x1 "$1" >&2
        echo "--- expected:" >&2
        od -A d -t x1 "$2" >&2
        e2e_fail "$1 differs from what was expected"
    fi
}
