# The real program under Xvfb, driven with real key presses. Source this file, then:
#   e2e_init YORVEL32      a private home and X server (skips the test when Xvfb is missing)
#   e2e_xvfb               the same without a program or the tools that drive it
#   e2e_home               only the private home, with no display server
#   e2e_wm                 a window manager (openbox) on that server (skips when it is missing)
#   e2e_frame WIN          the window's outer rectangle as the window manager framed it: X Y W H
#   e2e_start ARGS...      runs the program in the background
#   e2e_wait_window NAME   waits for a shown window of the program with that title; its id
#   e2e_keys WIN KEYS...   focuses the window, presses the keys (xdotool names: alt+f, Return)
#   e2e_type WIN TEXT      focuses the window, types the text
#   e2e_wait_exit          waits for the program to end; its exit status
#   e2e_wait_file PATH     waits for the program to write the file
#   e2e_expect_exit0 [WHY] waits for the program to end; fails unless its status is 0
#   e2e_expect_file PATH EXPECTED_PATH    byte for byte, with a hex dump of both on a difference
#   e2e_birthday_file PATH DATECODE MESSAGE   writes an event file of that one birthday
#   e2e_expect_recent FIRST SECOND        the settings' recent files begin with these two
# Under Wayland, once a private home is made (e2e_init, e2e_xvfb or e2e_home):
#   e2e_weston BACKEND     a Weston compositor (skips the test when weston or Qt's Wayland
#                          plugin is missing): "headless", which has no input devices at all, or
#                          "x11", a window of the test's X server whose seat takes xdotool's keys.
#                          The program started next logs its Wayland requests (WAYLAND_DEBUG).
#   e2e_wayland_mark       the log's length now: a later wait looks at what came after it
#   e2e_wait_toplevel TITLE [MARK]    waits for a Wayland window of that title; its xdg_toplevel
#   e2e_wait_keyboard XDG_TOPLEVEL MARK   waits until that window has the keyboard again
#   e2e_wkeys KEYS...      presses keys into Weston's window, for its focused window
#   e2e_wtype TEXT         types into Weston's window
#   e2e_weston_shot PATH   Weston's own screenshot of its whole output, as PNG
# Everything it started is ended and its folder removed when the test's shell exits (kept, with
# the program's standard error and Weston's log, when E2E_KEEP is set).

E2E_SKIP=77
E2E_TIMEOUT=${E2E_TIMEOUT:-20}

e2e_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${E2E_DIR:-}" ]; then
        # Without the Wayland requests' log, which has lines of its own: "[123.456] ...".
        [ -s "$E2E_DIR/stderr" ] && { echo "--- the program's standard error:" >&2; grep -av '^\[ *[0-9.]*\] ' "$E2E_DIR/stderr" >&2; }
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
    if [ -n "${E2E_WESTON_PID:-}" ]; then
        kill "$E2E_WESTON_PID" 2>/dev/null || true
        wait "$E2E_WESTON_PID" 2>/dev/null || true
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
    [ -n "${E2E_DIR:-}" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$E2E_DIR"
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
    e2e_home
    # Xvfb picks a free display and writes its number to the descriptor it is given.
    mkfifo "$E2E_DIR/displayfd"
    Xvfb -displayfd 3 -screen 0 "${E2E_SCREEN:-1024x768x24}" -nolisten tcp 3>"$E2E_DIR/displayfd" 2>"$E2E_DIR/xvfb.log" &
    E2E_XVFB_PID=$!
    local display
    read -r -t "$E2E_TIMEOUT" display <"$E2E_DIR/displayfd" || e2e_fail "Xvfb did not start: $(cat "$E2E_DIR/xvfb.log")"
    export DISPLAY=":$display"
}

# A private home, without any display server.
e2e_home() {
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/yorvel-e2e-XXXXXX")
    trap e2e_cleanup EXIT
    export HOME="$E2E_DIR/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_RUNTIME_DIR="$E2E_DIR/runtime" XDG_DATA_DIRS="$E2E_DIR/no-system-data"
    mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY WAYLAND_DEBUG DISPLAY SESSION_MANAGER XDG_SESSION_TYPE
    export LC_ALL=C.UTF-8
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

e2e_wait_file() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ -f "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$1 was not written"
        sleep 0.1
    done
}

e2e_expect_exit0() {
    local status=0
    e2e_wait_exit || status=$?
    [ "$status" -eq 0 ] || e2e_fail "exit status $status${1:+ $1}"
}

e2e_le32() {
    printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"
}

# An ASCII message shorter than 128 characters: its length takes one byte.
e2e_birthday_file() {
    {
        printf '\x15Yorvel for Win95 v2.0\x1a'
        e2e_le32 1               # one record
        e2e_le32 0               # Birthday
        e2e_le32 $((10#$2))      # the date code
        printf "\\x$(printf %02x ${#3})%s" "$3"
    } >"$1"
}

e2e_expect_recent() {
    grep -qx "File1=$1" "$E2E_SETTINGS" || e2e_fail "$1 is not the file shown last: $(cat "$E2E_SETTINGS")"
    grep -qx "File2=$2" "$E2E_SETTINGS" || e2e_fail "$2 is not second: $(cat "$E2E_SETTINGS")"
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

e2e_weston() {
    local backend=$1 tool plugins
    for tool in weston weston-screenshooter qtpaths6; do
        command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/deps.sh installs weston)"; exit "$E2E_SKIP"; }
    done
    plugins=$(qtpaths6 --plugin-dir)
    compgen -G "$plugins/platforms/libqwayland-*.so" >/dev/null ||
        { echo "SKIP: Qt's Wayland plugin is not installed (scripts/deps.sh installs qt6-wayland)"; exit "$E2E_SKIP"; }
    # No panel, and a plain background to crop a picture by. The on-screen keyboard stays: this
    # Weston hands the keyboard back to a window whose dialog closed only as the keyboard hides.
    printf '[core]\nidle-time=0\n[shell]\npanel-position=none\nbackground-color=0xff3c6e91\nlocking=false\n' \
        >"$E2E_DIR/weston.ini"
    local socket="yorvel-e2e-$$" args=(--config="$E2E_DIR/weston.ini" --socket="yorvel-e2e-$$" --use-pixman --debug
        --width=800 --height=600)
    case "$backend" in
        headless) weston --backend=headless-backend.so "${args[@]}" >"$E2E_DIR/weston.log" 2>&1 & ;;
        x11) weston --backend=x11-backend.so "${args[@]}" >"$E2E_DIR/weston.log" 2>&1 & ;;
        *) e2e_fail "no such Weston backend: $backend" ;;
    esac
    E2E_WESTON_PID=$!
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until [ -S "$XDG_RUNTIME_DIR/$socket" ]; do
        kill -0 "$E2E_WESTON_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ] ||
            e2e_fail "weston did not start: $(cat "$E2E_DIR/weston.log")"
        sleep 0.1
    done
    export WAYLAND_DISPLAY=$socket WAYLAND_DEBUG=client
    if [ "$backend" = x11 ]; then
        until E2E_WESTON_WIN=$(xdotool search --class '^Weston Compositor$' 2>/dev/null | head -n 1) &&
            [ -n "$E2E_WESTON_WIN" ]; do
            [ "$SECONDS" -lt "$deadline" ] || e2e_fail "weston shows no window"
            sleep 0.1
        done
        xdotool windowfocus --sync "$E2E_WESTON_WIN" || e2e_fail "cannot focus weston's window"
    fi
}

e2e_wayland_mark() { [ -f "$E2E_DIR/stderr" ] && wc -l <"$E2E_DIR/stderr" || echo 0; }

e2e_wait_toplevel() {
    local title=$1 mark=${2:-0} deadline=$((SECONDS + E2E_TIMEOUT)) found
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$E2E_PID" 2>/dev/null || e2e_fail "the program ended before showing \"$title\""
        found=$(tail -n "+$((mark + 1))" "$E2E_DIR/stderr" |
            sed -n "s/.* -> \(xdg_toplevel@[0-9]*\)\.set_title(\"$title\")\$/\1/p" | head -n 1)
        if [ -n "$found" ]; then
            sleep 0.5  # mapped and painted
            echo "$found"
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "no Wayland window \"$title\" within ${E2E_TIMEOUT}s"
}

e2e_wait_keyboard() {
    local toplevel=$1 mark=$2 xdg surface deadline=$((SECONDS + E2E_TIMEOUT))
    # xdg_surface@M.get_toplevel(new id xdg_toplevel@N), after get_xdg_surface(new id xdg_surface@M, wl_surface@S)
    xdg=$(sed -n "s/.* -> \(xdg_surface@[0-9]*\)\.get_toplevel(new id $toplevel)\$/\1/p" "$E2E_DIR/stderr" | tail -n 1)
    surface=$(sed -n "s/.*\.get_xdg_surface(new id $xdg, \(wl_surface@[0-9]*\))\$/\1/p" "$E2E_DIR/stderr" | tail -n 1)
    [ -n "$surface" ] || e2e_fail "no surface found for $toplevel"
    until tail -n "+$((mark + 1))" "$E2E_DIR/stderr" | grep -q "wl_keyboard@[0-9]*\.enter([0-9]*, $surface,"; do
        [ "$SECONDS" -lt "$deadline" ] || e2e_fail "$toplevel did not get the keyboard back"
        sleep 0.1
    done
}

e2e_wkeys() { xdotool key --delay 100 "$@"; }

e2e_wtype() { xdotool type --delay 20 "$1"; }

e2e_weston_shot() {
    local dir="$E2E_DIR/shot"
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && env WAYLAND_DEBUG= timeout "$E2E_TIMEOUT" weston-screenshooter) || e2e_fail "weston-screenshooter failed"
    local shot
    shot=$(echo "$dir"/*.png)
    [ -s "$shot" ] || e2e_fail "weston-screenshooter wrote no picture"
    mv "$shot" "$1"
}
