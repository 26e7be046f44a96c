#!/usr/bin/env python3
"""The desktop's side of the calendar server, against a real Radicale (the same fixture as
radicale_test.py). The real program's window under Xvfb, open on an event file kept in step: an
event added on the server with python3-caldav and brought in by the terminal's --sync shows in
the window, which reads the file again; an event added in the window and saved reaches the
server through the window's own sync after the save. --notify syncs first, so that an event
added on the server is told, and a server that never answers does not hold it up.

Usage: radicale_window_test.py YORVEL32
Exit status 77 (skipped) when radicale_test.py's tools, Xvfb or xdotool are missing."""

import datetime
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import radicale_test  # noqa: E402
from radicale_test import BIRTHDAY, PASSWORD, USER, messages, vevent, write_events  # noqa: E402

TIMEOUT = 20


def wait_for(what, pred, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = pred()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.1)


class WindowSync(unittest.TestCase):
    setUpClass = radicale_test.RadicaleSync.__dict__["setUpClass"]
    tearDownClass = radicale_test.RadicaleSync.__dict__["tearDownClass"]
    run_yorvel = radicale_test.RadicaleSync.run_yorvel
    calendar = radicale_test.RadicaleSync.calendar
    server_summaries = radicale_test.RadicaleSync.server_summaries

    def set_server(self, f):
        done = self.run_yorvel("--server", self.base + "/", "--user", USER, str(f), password=PASSWORD)
        self.assertEqual(done.returncode, 0, done.stderr)
        return re.search(r" at (\S+)\.$", done.stdout.decode().strip()).group(1)

    @staticmethod
    def soon(days):
        day = datetime.date.today() + datetime.timedelta(days=days)
        return int(f"1990{day.month:02}{day.day:02}")

    def notify(self, f):
        """--notify's exit status and what it told, through a notification service of the test."""
        told = self.home / "told.txt"
        told.unlink(missing_ok=True)
        service = subprocess.Popen([sys.executable, str(pathlib.Path(__file__).parent / "fake_notifications.py"),
                                    str(told)], env=self.env, stdout=subprocess.PIPE)
        self.addCleanup(self.stop, service)
        self.assertEqual(service.stdout.readline(), b"ready\n")
        r = self.run_yorvel("--notify", str(f), "--days", "30")
        self.stop(service)
        service.stdout.close()
        return r.returncode, told.read_text() if told.exists() else ""

    def test_notify_tells_an_event_added_on_the_server(self):
        f = self.home / "notify.evt"
        write_events(f, [(BIRTHDAY, self.soon(2), "Mum")])
        cal = self.calendar(self.set_server(f))
        self.assertEqual(self.run_yorvel("--sync", str(f)).returncode, 0)
        cal.save_event(vevent("aunt@phone", "Aunt", f";VALUE=DATE:{self.soon(3)}"))
        status, told = self.notify(f)
        self.assertEqual(status, 0)
        self.assertIn("Aunt", told)
        self.assertEqual(messages(f), ["Aunt", "Mum"])

    def test_notify_is_not_held_up_by_a_server_that_never_answers(self):
        f = self.home / "silent.evt"
        write_events(f, [(BIRTHDAY, self.soon(2), "Mum")])
        self.set_server(f)
        silent = socket.socket()
        silent.bind(("127.0.0.1", 0))
        silent.listen(8)  # the kernel takes the connection; nobody ever answers
        self.addCleanup(silent.close)
        # The file's server moved there, with an account that needs no password.
        settings = self.home / ".config" / "yorvel32.INI"
        sections = re.split(r"(?m)^(?=\[)", settings.read_text())
        for n, section in enumerate(sections):
            if f"File={f}\n" in section:
                section = section.replace(self.base, f"http://127.0.0.1:{silent.getsockname()[1]}")
                sections[n] = re.sub(r"(?m)^User=.*$", "User=", section)
        settings.write_text("".join(sections))
        before = f.read_bytes()
        started = time.monotonic()
        status, told = self.notify(f)
        elapsed = time.monotonic() - started
        self.assertEqual(status, 0)
        self.assertIn("Mum", told)
        self.assertLess(elapsed, 15, "the sync is ended after 5 seconds")
        self.assertEqual(f.read_bytes(), before)

    def start_x(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten",
                                      "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as displayfd:
            display = displayfd.readline().strip()
        self.addCleanup(self.stop, self.xvfb)
        env = dict(self.env, DISPLAY=":" + display)
        for key in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER"):
            env.pop(key, None)
        return env

    @staticmethod
    def stop(process):
        if process.poll() is None:
            process.kill()
        process.wait(10)

    def xdotool(self, env, *args):
        return subprocess.run(["xdotool", *args], env=env, capture_output=True, timeout=TIMEOUT).stdout.decode()

    def keys(self, env, win, *keys):
        self.xdotool(env, "windowfocus", "--sync", win)
        time.sleep(0.2)  # Qt takes the focus in before the keys arrive
        self.xdotool(env, "key", "--clearmodifiers", "--delay", "100", *keys)

    def window_named(self, env, pattern):
        def found():
            self.assertIsNone(self.window.poll(), "the window ended")
            # The display is the test's own: every window on it is the program's.
            ids = self.xdotool(env, "search", "--all", "--onlyvisible", "--name", pattern).split()
            return ids[0] if ids else None
        return wait_for("a window named " + pattern, found)

    def test_a_window_shows_what_a_terminal_sync_brought_and_its_save_reaches_the_server(self):
        f = self.home / "window.evt"
        write_events(f, [(BIRTHDAY, 19600315, "Mum")])
        cal = self.calendar(self.set_server(f))
        self.assertEqual(self.run_yorvel("--sync", str(f)).returncode, 0)

        env = self.start_x()
        self.window = subprocess.Popen([radicale_test.EXE, str(f)], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, self.window)
        win = self.window_named(env, "^Yorvel32$")

        cal.save_event(vevent("phone@phone", "Phone", ";VALUE=DATE:19880612"))

        # The window's own sync after its first paint may hold the state's lock for a moment.
        def terminal_sync():
            r = self.run_yorvel("--sync", str(f))
            self.assertIn(r.returncode, (0, 1), r.stderr)
            return r if r.returncode == 0 else None
        wait_for("the terminal's sync", terminal_sync)
        self.assertEqual(messages(f), ["Mum", "Phone"])

        # Were the window still showing its first version, its save would ask whether to
        # replace another program's, and write nothing meanwhile.
        time.sleep(1.0)  # the file's watch settles and the window reads the file
        self.keys(env, win, "Insert")
        entry = self.window_named(env, "^Add New Event$")
        self.keys(env, entry, "Tab", "Tab", "Tab", "Tab")
        self.xdotool(env, "type", "--clearmodifiers", "--delay", "20", "Dinner")
        self.keys(env, entry, "Return")
        self.keys(env, win, "ctrl+s")
        wait_for("the window's save", lambda: messages(f) == ["Dinner", "Mum", "Phone"])
        wait_for("the sync after the save", lambda: "Dinner" in self.server_summaries(cal))
        self.assertEqual(self.server_summaries(cal), ["Dinner", "Mum", "Phone"])

        shot = os.environ.get("YORVEL_SCREENSHOT_DIR")
        if shot and shutil.which("import"):
            subprocess.run(["import", "-window", "root", os.path.join(shot, "window-synchronized.png")], env=env,
                           timeout=TIMEOUT)
        self.keys(env, win, "alt+f", "x")
        self.assertEqual(self.window.wait(TIMEOUT), 0)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    radicale_test.EXE = os.path.abspath(sys.argv[1])
    missing = radicale_test.missing_tools() + [t for t in ("Xvfb", "xdotool") if not shutil.which(t)]
    if missing:
        print("skipped: needs " + ", ".join(missing), file=sys.stderr)
        sys.exit(radicale_test.SKIP)
    if os.environ.get("YORVEL_TEST_PRIVATE_BUS") != "1":
        env = dict(os.environ, YORVEL_TEST_PRIVATE_BUS="1")
        sys.exit(subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode)
    unittest.main(argv=[sys.argv[0], "-v"])
