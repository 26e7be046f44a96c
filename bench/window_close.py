#!/usr/bin/env python3
"""Times the window's end: from the close request (the close box's, made by --bench-close once
the rows of a 1,000-event last file are painted) to the window leaving the screen (under X11:
the first unmap or destroy of a window the program mapped, as the X server tells another
client) and to the end of the process, as the parent sees it. All read CLOCK_MONOTONIC.

   bench/window_close.py YORVEL32 [RUNS]

Run it with a private HOME and XDG folders whose settings name a 1,000-event file as the last
one (bench/window_startup.sh does), offscreen or with DISPLAY set."""
import ctypes, ctypes.util, os, statistics, subprocess, sys, threading, time

program, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 40


class ScreenWatch:
    """The X server's map, unmap and destroy notices for the root's children, with the moment
    each reached this process."""
    MAP, UNMAP, DESTROY = 19, 18, 17

    def __init__(self):
        self.events, self.lock = [], threading.Lock()
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11, self.display = x11, x11.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the display")
        x11.XSelectInput(self.display, x11.XDefaultRootWindow(self.display), 1 << 19)  # SubstructureNotify
        x11.XFlush(self.display)
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        event = (ctypes.c_long * 24)()  # an XEvent
        while True:
            self.x11.XNextEvent(self.display, event)
            now = time.clock_gettime(time.CLOCK_MONOTONIC)
            kind, window = event[0] & 0xFFFFFFFF, event[5]
            if kind in (self.MAP, self.UNMAP, self.DESTROY):
                with self.lock:
                    self.events.append((now, kind, window))

    def gone_after(self, start):
        """When the first window mapped since start left the screen after the moment start."""
        with self.lock:
            events = list(self.events)
        mapped = {w for t, k, w in events if k == self.MAP}
        gone = [t for t, k, w in events if k in (self.UNMAP, self.DESTROY) and w in mapped and t >= start]
        return min(gone) if gone else None

    def clear(self):
        with self.lock:
            self.events.clear()


watch = ScreenWatch() if os.environ.get("DISPLAY") and not os.environ.get("QT_QPA_PLATFORM") else None
exits, screens = [], []
for _ in range(runs):
    if watch:
        watch.clear()
    proc = subprocess.Popen([program, "--bench-close"], stderr=subprocess.PIPE, text=True)
    request, said = None, []
    for line in proc.stderr:
        if line.startswith("close-request "):
            request = float(line.split()[1])
            break
        said.append(line)
    _, status = os.waitpid(proc.pid, 0)
    end = time.clock_gettime(time.CLOCK_MONOTONIC)
    proc.returncode = 0  # reaped above
    proc.stderr.close()
    if request is None:
        sys.exit(f"no close request was printed (wait status {status}): {''.join(said)}")
    exits.append((end - request) * 1000)
    if watch:
        time.sleep(0.05)  # the server's last notices
        gone = watch.gone_after(request)
        if gone is not None:
            screens.append((gone - request) * 1000)


def summary(times):
    times.sort()
    if os.environ.get("VERBOSE"):
        print(" ".join(f"{t:.1f}" for t in times), file=sys.stderr)
    return f"median {statistics.median(times):.1f} ms, min {times[0]:.1f}, max {times[-1]:.1f} over {len(times)} runs"


if watch:
    print(f"close to off the screen: {summary(screens)}" if screens else "close to off the screen: never seen")
print(f"close to exit: {summary(exits)}")
