#!/usr/bin/env python3
"""--server and --sync end to end: the real executable against a real Radicale on a free
loopback port, a secret store (gnome-keyring in a private D-Bus session), and the server's
changes made with python3-caldav, a client we did not write.

Usage: radicale_test.py YORVEL32
Exit status 77 (skipped) when radicale, gnome-keyring, dbus-run-session or python3-caldav is
missing."""

import http.server
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import unittest

import radicaleserver
from radicaleserver import free_port

SKIP = 77
USER, PASSWORD = "ann", "Yorvel-test-secret-4711"
BIRTHDAY, ANNIVERSARY, ALARM = 0, 1, 2


def missing_tools():
    tools = [t for t in ("radicale", "gnome-keyring-daemon", "dbus-run-session") if not shutil.which(t)]
    try:
        import caldav  # noqa: F401
    except ImportError:
        tools.append("python3-caldav")
    return tools


# The event file as the program writes it: a header, a count, then (type, date code, message).
HEADER = b"Yorvel for Win95 v2.0"


def prefixed(data):
    assert len(data) < 0xFF
    return bytes([len(data)]) + data


def write_events(path, events):
    out = prefixed(HEADER) + b"\x1a" + struct.pack("<I", len(events))
    for kind, date, message in events:
        out += struct.pack("<ii", kind, date) + prefixed(message.encode())
    pathlib.Path(path).write_bytes(out)


def read_events(path):
    data = pathlib.Path(path).read_bytes()
    at = 1 + data[0]
    assert data[1:at] == HEADER and data[at] == 0x1A
    (count,) = struct.unpack_from("<I", data, at + 1)
    at += 5
    events = []
    for _ in range(count):
        kind, date = struct.unpack_from("<ii", data, at)
        length = data[at + 8]
        assert length < 0xFF, "the test writes and reads short messages only"
        events.append((kind, date, data[at + 9:at + 9 + length].decode()))
        at += 9 + length
    return events


def messages(path):
    return sorted(m for _, _, m in read_events(path))


def vevent(uid, summary, start, rule="RRULE:FREQ=YEARLY\r\n"):
    return ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//phone//EN\r\nBEGIN:VEVENT\r\n"
            f"UID:{uid}\r\nDTSTAMP:20260101T000000Z\r\nDTSTART{start}\r\n{rule}SUMMARY:{summary}\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n")


class Redirector(http.server.BaseHTTPRequestHandler):
    """Sends every request on to another host, or (as that host) notes what came."""
    target = None
    seen = []

    def answer(self):
        self.seen.append((self.headers.get("Host"), self.headers.get("Authorization")))
        length = int(self.headers.get("Content-Length") or 0)
        self.rfile.read(length)
        if self.target:
            self.send_response(308)
            self.send_header("Location", self.target + self.path)
        else:
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="other"')
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_PROPFIND = do_GET = do_REPORT = answer

    def log_message(self, *args):
        pass


CALENDAR_ANSWER = (207, b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:" '
                   b'xmlns:c="urn:ietf:params:xml:ns:caldav"><d:response><d:href>/cal/</d:href><d:propstat><d:prop>'
                   b'<d:resourcetype><d:collection/><c:calendar/></d:resourcetype><d:displayname>Fake</d:displayname>'
                   b'</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>')
EMPTY_SYNC = (207, b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:"><d:sync-token>t1</d:sync-token></d:multistatus>')


class Scripted(http.server.BaseHTTPRequestHandler):
    """Answers each method as its script says: (status, body), or a length far past any bound."""
    protocol_version = "HTTP/1.1"
    script = {}

    def answer(self):
        self.rfile.read(int(self.headers.get("Content-Length") or 0))
        status, body = self.script.get(self.command, self.script.get("*", (404, b"")))
        self.send_response(status)
        if body is None:
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            self.wfile.write(b"<" * 1000)
            self.close_connection = True
            return
        self.send_header("Content-Type", "text/html" if body.startswith(b"<html") else "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_PROPFIND = do_GET = do_REPORT = do_PUT = do_DELETE = do_MKCALENDAR = answer

    def send(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "application/xml")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def setup(self):
        super().setup()
        self.connections.append(self.client_address)

    def log_message(self, *args):
        pass


class RadicaleSync(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="yorvel-radicale-")
        root = pathlib.Path(cls.tmp.name)
        cls.home = root / "home"
        runtime = root / "run"
        for d in (cls.home, runtime):
            d.mkdir(mode=0o700)
        cls.env = dict(os.environ, HOME=str(cls.home), XDG_CONFIG_HOME=str(cls.home / ".config"),
                       XDG_STATE_HOME=str(cls.home / ".local/state"), XDG_DATA_HOME=str(cls.home / ".local/share"),
                       XDG_RUNTIME_DIR=str(runtime), LC_ALL="C.UTF-8")
        cls.env.pop("SSL_CERT_FILE", None)
        # The keyring's own password, not the server's: it makes and unlocks the login keyring.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"keyring",
                       env=cls.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        users = root / "users"
        users.write_text(f"{USER}:{PASSWORD}\n")
        cls.port = free_port()
        cls.base = f"http://127.0.0.1:{cls.port}"
        config = root / "radicale.conf"
        radicaleserver.write_config(config, cls.port, users, root / "storage", log_level="info")
        cls.log = root / "radicale.log"
        cls.radicale = radicaleserver.start(config, cls.port, cls.log)
        import caldav
        cls.dav = caldav.DAVClient(cls.base + "/", username=USER, password=PASSWORD)
        cls.commands = []

    @classmethod
    def tearDownClass(cls):
        if cls.radicale.poll() is None:
            cls.radicale.terminate()
            cls.radicale.wait(10)
        cls.tmp.cleanup()

    def run_yorvel(self, *args, password=None, env=None):
        self.commands.append(list(args))
        return subprocess.run([EXE, *args], input=(password + "\n").encode() if password is not None else b"",
                              env=env or self.env, capture_output=True, timeout=60)

    def requests_logged(self):
        return self.log.read_text().count(" request for ")

    def calendar(self, url):
        import caldav
        return caldav.Calendar(client=self.dav, url=url)

    def server_summaries(self, cal):
        summaries = []
        for event in cal.events():
            summaries.append(str(event.vobject_instance.vevent.summary.value))
        return sorted(summaries)

    def object_of(self, cal, summary):
        for event in cal.events():
            if str(event.vobject_instance.vevent.summary.value) == summary:
                return event
        raise AssertionError(f"no object {summary!r} on the server")

    def test_1_sync_table(self):
        f = self.home / "family.evt"
        write_events(f, [(BIRTHDAY, 19600315, "Mum"), (ANNIVERSARY, 19650704, "Dad and Mum"),
                         (ALARM, 20400101, "Dentist")])
        # A calendar that holds the file's export already, as an earlier export by hand left it.
        phone = self.dav.principal().make_calendar(name="Phone", cal_id="phone")
        export = self.run_yorvel("--export-ics", str(f)).stdout.decode()
        head, *events = export.split("BEGIN:VEVENT\r\n")
        tail = "END:VCALENDAR\r\n"
        for e in events:
            phone.save_event(head + "BEGIN:VEVENT\r\n" + e.replace(tail, "") + tail)
        url = str(phone.url)

        done = self.run_yorvel("--server", url, "--user", USER, str(f), password=PASSWORD)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.decode(),
                         f'Events of {f} are kept in step with the calendar "Phone" at {url}.\n')
        shown = self.run_yorvel("--server", str(f))
        self.assertIn('the calendar "Phone"', shown.stdout.decode())

        def change_file(add=(), remove=()):
            events = [e for e in read_events(f) if e[2] not in remove] + list(add)
            write_events(f, events)

        cases = [
            # (what, file change, server change, the line, the file's messages, the server's)
            ("first pass onto the export: paired, no twins", None, None, "Nothing to do.",
             ["Dad and Mum", "Dentist", "Mum"], ["Dad and Mum", "Dentist", "Mum"]),
            ("added in the file", lambda: change_file(add=[(BIRTHDAY, 19920208, "Gran")]), None,
             "Sent 1, received 0, removed 0 here and 0 there, 0 left alone.",
             ["Dad and Mum", "Dentist", "Gran", "Mum"], ["Dad and Mum", "Dentist", "Gran", "Mum"]),
            ("added on the server", None,
             lambda: phone.save_event(vevent("cousin@phone", "Cousin", ";VALUE=DATE:19990505")),
             "Sent 0, received 1, removed 0 here and 0 there, 0 left alone.",
             ["Cousin", "Dad and Mum", "Dentist", "Gran", "Mum"], ["Cousin", "Dad and Mum", "Dentist", "Gran", "Mum"]),
            ("changed on the server", None, lambda: self.edit(phone, "Cousin", "Cousin Kim"),
             "Sent 0, received 1, removed 0 here and 0 there, 0 left alone.",
             ["Cousin Kim", "Dad and Mum", "Dentist", "Gran", "Mum"],
             ["Cousin Kim", "Dad and Mum", "Dentist", "Gran", "Mum"]),
            ("removed on the server", None, lambda: self.object_of(phone, "Dentist").delete(),
             "Sent 0, received 0, removed 1 here and 0 there, 0 left alone.",
             ["Cousin Kim", "Dad and Mum", "Gran", "Mum"], ["Cousin Kim", "Dad and Mum", "Gran", "Mum"]),
            ("removed in the file", lambda: change_file(remove=["Dad and Mum"]), None,
             "Sent 0, received 0, removed 0 here and 1 there, 0 left alone.",
             ["Cousin Kim", "Gran", "Mum"], ["Cousin Kim", "Gran", "Mum"]),
            ("removed in the file, changed on the server: it comes back", lambda: change_file(remove=["Gran"]),
             lambda: self.edit(phone, "Gran", "Gran Jo"),
             "Sent 0, received 1, removed 0 here and 0 there, 0 left alone.",
             ["Cousin Kim", "Gran Jo", "Mum"], ["Cousin Kim", "Gran Jo", "Mum"]),
            ("a meeting on the server stays there, left alone", None,
             lambda: phone.save_event(vevent("meeting@phone", "Meeting", ":20270101T100000Z", rule="")),
             "Sent 0, received 0, removed 0 here and 0 there, 1 left alone.",
             ["Cousin Kim", "Gran Jo", "Mum"], ["Cousin Kim", "Gran Jo", "Meeting", "Mum"]),
            ("the same event added on both sides: paired",
             lambda: change_file(add=[(ALARM, 20410202, "Vet")]),
             lambda: phone.save_event(self.export_of(ALARM, 20410202, "Vet", uid="vet@phone")),
             "Nothing to do.",
             ["Cousin Kim", "Gran Jo", "Mum", "Vet"], ["Cousin Kim", "Gran Jo", "Meeting", "Mum", "Vet"]),
        ]
        for what, file_change, server_change, line, here, there in cases:
            with self.subTest(what):
                if file_change:
                    file_change()
                if server_change:
                    server_change()
                synced = self.run_yorvel("--sync", str(f))
                self.assertEqual(synced.returncode, 0, synced.stderr)
                self.assertEqual(synced.stdout.decode(), line + "\n", what)
                self.assertEqual(messages(f), here, what)
                self.assertEqual(self.server_summaries(phone), there, what)

        with self.subTest("a second pass with nothing to do asks the server once or twice"):
            before = self.requests_logged()
            again = self.run_yorvel("--sync", str(f))
            self.assertEqual(again.stdout.decode(), "Nothing to do.\n", again.stderr)
            self.assertLessEqual(self.requests_logged() - before, 2)

        with self.subTest("the state gone: the next pass pairs again"):
            for state in (self.home / ".local/state/yorvel32").glob("*.sync"):
                state.unlink()
            again = self.run_yorvel("--sync", str(f))
            self.assertEqual(again.stdout.decode(), "Sent 0, received 0, removed 0 here and 0 there, 1 left alone.\n",
                             again.stderr)
            self.assertEqual(self.server_summaries(phone), ["Cousin Kim", "Gran Jo", "Meeting", "Mum", "Vet"])

        with self.subTest("a sync token the server no longer knows: the whole listing again"):
            state = next((self.home / ".local/state/yorvel32").glob("family.evt-*.sync"))
            lines = state.read_bytes().split(b"\n")
            stale = b"http://radicale.org/ns/sync/0000"
            self.assertTrue(lines[1].startswith(b"T "), lines[1])
            state.write_bytes(b"\n".join([lines[0], b"T %d:%s" % (len(stale), stale)] + lines[2:]))
            before = self.requests_logged()
            again = self.run_yorvel("--sync", str(f))
            self.assertEqual(again.stdout.decode(), "Nothing to do.\n", again.stderr)
            self.assertEqual(self.requests_logged() - before, 2, "refused, then listed whole")
            self.assertNotIn(stale, state.read_bytes())

        with self.subTest("a pass while another runs over the same file"):
            import fcntl
            state = next((self.home / ".local/state/yorvel32").glob("family.evt-*.sync"))
            before = f.read_bytes()
            with open(str(state) + ".lock", "a") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                second = self.run_yorvel("--sync", str(f))
            self.assertEqual(second.returncode, 1)
            self.assertIn("Another sync of " + str(f) + " is running.", second.stderr.decode())
            self.assertEqual(f.read_bytes(), before)

        with self.subTest("the server set again or off while a pass runs: refused, the state kept"):
            import fcntl
            state = next((self.home / ".local/state/yorvel32").glob("family.evt-*.sync"))
            settings = self.home / ".config/yorvel32.INI"
            kept = (settings.read_bytes(), state.read_bytes())
            with open(str(state) + ".lock", "a") as held:
                fcntl.flock(held, fcntl.LOCK_EX)
                for args in (["off"], [self.base + "/", "--user", USER]):
                    r = self.run_yorvel("--server", *args, str(f), password=PASSWORD)
                    self.assertEqual(r.returncode, 1, args)
                    self.assertIn("Another sync of " + str(f) + " is running.", r.stderr.decode())
                    self.assertEqual((settings.read_bytes(), state.read_bytes()), kept)

        with self.subTest("without a secret store the password is read each time, and why is told"):
            bare = {k: v for k, v in self.env.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")}
            asked = self.run_yorvel("--sync", str(f), password=PASSWORD, env=bare)
            self.assertEqual(asked.returncode, 0, asked.stderr)
            self.assertIn("no secret store", asked.stderr.decode())
            self.assertEqual(asked.stdout.decode(), "Nothing to do.\n")

    def edit(self, cal, summary, new):
        event = self.object_of(cal, summary)
        event.vobject_instance.vevent.summary.value = new
        event.save()

    def export_of(self, kind, date, message, uid):
        g = self.home / "one.evt"
        write_events(g, [(kind, date, message)])
        text = self.run_yorvel("--export-ics", str(g)).stdout.decode()
        g.unlink()
        return "\r\n".join(f"UID:{uid}" if line.startswith("UID:") else line for line in text.split("\r\n"))

    def test_2_new_calendar_and_refusals(self):
        g = self.home / "birthdays.evt"
        write_events(g, [(BIRTHDAY, 19700101, "Ann")])
        with self.subTest("a wrong password"):
            r = self.run_yorvel("--server", self.base + "/", "--user", USER, str(g), password="wrong")
            self.assertEqual(r.returncode, 1)
            self.assertIn("refused the user name or password", r.stderr.decode())
            self.assertIn("kept in step with no calendar server", self.run_yorvel("--server", str(g)).stdout.decode())
        with self.subTest("http:// to another host"):
            r = self.run_yorvel("--server", "http://calendar.example/dav/", "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 1)
            self.assertIn("https://", r.stderr.decode())
        with self.subTest("the server's address: a calendar is made after the file"):
            r = self.run_yorvel("--server", self.base + "/", "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn('the calendar "Yorvel: birthdays.evt" at ' + self.base + f"/{USER}/", r.stdout.decode())
            r = self.run_yorvel("--sync", str(g))
            self.assertEqual(r.stdout.decode(), "Sent 1, received 0, removed 0 here and 0 there, 0 left alone.\n",
                             r.stderr)
        with self.subTest("set again: the same calendar, not a second one"):
            r = self.run_yorvel("--server", self.base + "/", "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 0, r.stderr)
            names = [c.name for c in self.dav.principal().calendars()]
            self.assertEqual(names.count("Yorvel: birthdays.evt"), 1, names)
        with self.subTest("off forgets the server, its state and, with the account's last file, the password"):
            h = self.home / "same-account.evt"
            write_events(h, [])
            r = self.run_yorvel("--server", self.base + "/", "--user", USER, str(h), password=PASSWORD)
            self.assertEqual(r.returncode, 0, r.stderr)
            settings = self.home / ".config/yorvel32.INI"
            for first in (g, h):
                kept = settings.read_bytes()
                r = self.run_yorvel("--server", "off", str(first))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertIn("kept in step with no calendar server",
                              self.run_yorvel("--server", str(first)).stdout.decode())
                settings.write_bytes(kept)  # the setting back, but not a password forgotten
                r = self.run_yorvel("--sync", str(first))
                if first == g:
                    self.assertEqual(r.returncode, 0, "the other file still uses the account: " + r.stderr.decode())
                else:
                    self.assertEqual(r.returncode, 3, "a password is needed and none was given")
                    self.assertIn("the secret store holds no password for it", r.stderr.decode())
                self.run_yorvel("--server", "off", str(first))

    def test_2_a_terminal_asks_without_echo(self):
        import pty
        import select
        g = self.home / "typed.evt"
        write_events(g, [])
        master, slave = pty.openpty()
        child = subprocess.Popen([EXE, "--server", self.base + f"/{USER}/", "--user", USER, str(g)], stdin=slave,
                                 stderr=slave, stdout=subprocess.PIPE, env=self.env)
        os.close(slave)
        seen = b""
        try:
            while b"Password for ann at " + self.base.encode() + b"/ann/: " not in seen:
                ready, _, _ = select.select([master], [], [], 20)
                self.assertTrue(ready, "no prompt came: " + seen.decode(errors="replace"))
                seen += os.read(master, 1024)
            os.write(master, PASSWORD.encode() + b"\n")
            out, _ = child.communicate(timeout=30)
            while select.select([master], [], [], 0.2)[0]:
                try:
                    seen += os.read(master, 1024)
                except OSError:
                    break
        finally:
            os.close(master)
        self.assertEqual(child.returncode, 0, seen)
        self.assertIn(b'kept in step with the calendar "Yorvel: typed.evt"', out)
        self.assertNotIn(PASSWORD.encode(), seen)

    def test_3_a_redirect_to_another_host_keeps_the_password(self):
        other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), type("Other", (Redirector,), {"seen": []}))
        first = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0),
            type("First", (Redirector,), {"seen": [], "target": f"http://localhost:{other.server_address[1]}"}))
        for server in (other, first):
            threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            g = self.home / "moved.evt"
            write_events(g, [])
            r = self.run_yorvel("--server", f"http://127.0.0.1:{first.server_address[1]}/dav/", "--user", USER,
                                str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 1)
            self.assertIn("the password is given to", r.stderr.decode())
            first_seen, other_seen = first.RequestHandlerClass.seen, other.RequestHandlerClass.seen
            self.assertTrue(first_seen and all(auth for _, auth in first_seen), first_seen)
            self.assertTrue(other_seen, "the redirect was followed")
            self.assertTrue(all(auth is None for _, auth in other_seen), other_seen)
        finally:
            for server in (other, first):
                server.shutdown()
                server.server_close()

    def test_3_servers_that_answer_otherwise(self):
        cases = [
            ("an address that is no calendar server", {"*": (200, b"<html><body>Welcome</body></html>")},
             "is not a calendar server"),
            ("a full quota", {"PROPFIND": CALENDAR_ANSWER, "REPORT": EMPTY_SYNC, "PUT": (507, b"")},
             "is full: the server's storage quota is used up."),
            ("a conflict is no change made meanwhile", {"PROPFIND": CALENDAR_ANSWER, "REPORT": EMPTY_SYNC,
                                                        "PUT": (409, b"")}, "(409 Conflict)"),
            ("an answer past every bound", {"PROPFIND": (207, None)}, "sent an answer too large to read."),
        ]
        g = self.home / "odd.evt"
        write_events(g, [])
        for what, script, sentence in cases:
            with self.subTest(what):
                server = self.scripted(script)
                threading.Thread(target=server.serve_forever, daemon=True).start()
                try:
                    r = self.run_yorvel("--server", f"http://127.0.0.1:{server.server_address[1]}/cal/", "--user",
                                        USER, str(g), password=PASSWORD)
                finally:
                    server.shutdown()
                    server.server_close()
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(sentence, r.stderr.decode())
                self.assertIn("no calendar server", self.run_yorvel("--server", str(g)).stdout.decode())

    def serve(self, handler, **fields):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                 type("S", (handler,), {"connections": [], **fields}))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    def scripted(self, script):
        return self.serve(Scripted, script=script)

    def test_3_without_sync_collection_on_one_connection(self):
        server = self.scripted({"PROPFIND": CALENDAR_ANSWER, "REPORT": (501, b""), "PUT": (201, b""),
                                "DELETE": (204, b"")})
        g = self.home / "plain.evt"
        write_events(g, [])
        try:
            url = f"http://127.0.0.1:{server.server_address[1]}/cal/"
            r = self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD)
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn('the calendar "Fake" at ' + url, r.stdout.decode())
        self.assertEqual(len(server.RequestHandlerClass.connections), 1, "one connection kept alive")

    def test_3_a_sync_listing_cut_short_is_asked_on(self):
        """RFC 6578: a 507 for the collection itself means more changes wait behind the token given."""
        objects = {"/cal/a.ics": vevent("a@phone", "Ann", ";VALUE=DATE:19990505"),
                   "/cal/b.ics": vevent("b@phone", "Bo", ";VALUE=DATE:19990606")}

        def member(href):
            return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop><d:getetag>\"{href[-5]}\"</d:getetag>"
                    "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")

        cut = "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status></d:response>"
        parts = {"<d:sync-token></d:sync-token>": member("/cal/a.ics") + cut + "<d:sync-token>t1</d:sync-token>",
                 "<d:sync-token>t1</d:sync-token>": member("/cal/b.ics") + "<d:sync-token>t2</d:sync-token>",
                 "<d:sync-token>t2</d:sync-token>": "<d:sync-token>t2</d:sync-token>"}

        class Truncating(Scripted):
            def answer(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
                if self.command == "PROPFIND":
                    status, reply = CALENDAR_ANSWER
                elif self.command == "REPORT" and "sync-collection" in body:
                    status, reply = 207, ('<d:multistatus xmlns:d="DAV:">' + next(v for k, v in parts.items() if k in body)
                                          + "</d:multistatus>").encode()
                elif self.command == "REPORT":
                    status, reply = 207, ('<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">' + "".join(
                        f"<d:response><d:href>{h}</d:href><d:propstat><d:prop><d:getetag>\"{h[-5]}\"</d:getetag>"
                        f"<c:calendar-data>{objects[h]}</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                        "</d:propstat></d:response>" for h in objects if h in body) + "</d:multistatus>").encode()
                else:
                    status, reply = {"PUT": 201, "DELETE": 204}.get(self.command, 404), b""
                self.send(status, reply)

            do_PROPFIND = do_REPORT = do_PUT = do_DELETE = answer

        server = self.serve(Truncating)
        g = self.home / "cut.evt"
        write_events(g, [])
        try:
            url = f"http://127.0.0.1:{server.server_address[1]}/cal/"
            r = self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 0, r.stderr)
            r = self.run_yorvel("--sync", str(g), password=PASSWORD)
        finally:
            server.shutdown()
            server.server_close()
        self.assertEqual(r.stdout.decode(), "Sent 0, received 2, removed 0 here and 0 there, 0 left alone.\n", r.stderr)
        self.assertEqual(messages(g), ["Ann", "Bo"])

    def fake_account(self, books=1, cut_short=False):
        """A calendar at /cal/ that offers sync-collection (or cuts every answer short), and an
        address-book home /books/ of that many books, none offering it. Notes each request."""
        seen = []
        dav = 'xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav" xmlns:r="urn:ietf:params:xml:ns:carddav"'

        def multistatus(inner):
            return f'<?xml version="1.0"?><d:multistatus {dav}>{inner}</d:multistatus>'.encode()

        def collection(href, kind):
            return (f"<d:response><d:href>{href}</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>{kind}"
                    "</d:resourcetype><r:addressbook-home-set><d:href>/books/</d:href></r:addressbook-home-set>"
                    "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")

        class Account(Scripted):
            def answer(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
                seen.append((self.command, self.path, "sync-collection" in body))
                status, reply = {"PUT": 201, "DELETE": 204}.get(self.command, 404), b""
                if self.command == "PROPFIND" and self.path == "/cal/":
                    status, reply = 207, multistatus(collection("/cal/", "<c:calendar/>"))
                elif self.command == "PROPFIND" and self.path == "/books/":
                    status, reply = 207, multistatus(collection("/books/", "") + "".join(
                        collection(f"/books/b{n}/", "<r:addressbook/>") for n in range(books)))
                elif self.command == "PROPFIND" and self.path.startswith("/books/"):
                    status, reply = 207, multistatus(collection(self.path, "<r:addressbook/>"))
                elif self.command == "REPORT" and self.path == "/cal/" and cut_short:
                    status, reply = 207, multistatus(
                        "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 Insufficient Storage</d:status>"
                        f"</d:response><d:sync-token>t{len(seen)}</d:sync-token>")
                elif self.command == "REPORT" and self.path == "/cal/":
                    status, reply = 207, multistatus("<d:sync-token>t1</d:sync-token>")
                elif self.command == "REPORT":
                    status = 501
                self.send(status, reply)

            do_PROPFIND = do_REPORT = do_PUT = do_DELETE = answer

        server = self.serve(Account)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        return f"http://127.0.0.1:{server.server_address[1]}/cal/", seen

    def test_3_fake_accounts(self):
        with self.subTest("a listing cut short without a member is given up at once"):
            url, seen = self.fake_account(cut_short=True)
            g = self.home / "cut-forever.evt"
            write_events(g, [])
            r = self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 1)
            self.assertIn("short and gave no new part of it to go on from", r.stderr.decode())
            self.assertLess(len(seen), 10)

        with self.subTest("an address book without sync-collection leaves the calendar its own"):
            url, seen = self.fake_account()
            g = self.home / "two-kinds.evt"
            write_events(g, [])
            self.assertEqual(self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD).returncode, 0)
            r = self.run_yorvel("--contacts", "on", str(g))
            self.assertEqual(r.returncode, 0, r.stderr)
            del seen[:]
            r = self.run_yorvel("--sync", str(g))
            self.assertEqual(r.stdout.decode(), "Nothing to do.\n", r.stderr)
            self.assertIn(("PROPFIND", "/books/b0/", False), seen)
            self.assertIn(("REPORT", "/cal/", True), seen)
            self.assertNotIn(("PROPFIND", "/cal/", False), seen, "the calendar is not listed in full")

        with self.subTest("an account of more address books than are followed is told so"):
            url, seen = self.fake_account(books=65)
            g = self.home / "many-books.evt"
            write_events(g, [])
            self.assertEqual(self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD).returncode, 0)
            r = self.run_yorvel("--contacts", "on", str(g))
            self.assertEqual(r.returncode, 1)
            self.assertIn("has more than 64 address books", r.stderr.decode())

    def test_4_https_with_the_authority_of_SSL_CERT_FILE(self):
        if not shutil.which("openssl"):
            self.skipTest("no openssl to make a test authority")
        root = pathlib.Path(self.tmp.name)
        ca_key, ca, key, csr, cert = (root / n for n in ("ca.key", "ca.pem", "tls.key", "tls.csr", "tls.pem"))
        ext = root / "san.ext"
        ext.write_text("subjectAltName=DNS:localhost\n")
        quiet = dict(check=True, capture_output=True, timeout=30)
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca,
                        "-days", "2", "-subj", "/CN=Yorvel test authority"], **quiet)
        subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                        "-subj", "/CN=localhost"], **quiet)
        subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                        "-out", cert, "-days", "2", "-extfile", ext], **quiet)
        port = free_port()
        config = root / "radicale-tls.conf"
        radicaleserver.write_config(config, port, root / "users", root / "storage",
                                    server_extra=f"ssl = True\ncertificate = {cert}\nkey = {key}\n")
        tls = radicaleserver.start(config, port)
        try:
            g = self.home / "tls.evt"
            write_events(g, [])
            url = f"https://localhost:{port}/"
            r = self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD)
            self.assertEqual(r.returncode, 1, "a certificate of no authority the system knows is refused")
            self.assertIn("could not show that it is the server", r.stderr.decode())
            trusting = dict(self.env, SSL_CERT_FILE=str(ca))
            r = self.run_yorvel("--server", url, "--user", USER, str(g), password=PASSWORD, env=trusting)
            self.assertEqual(r.returncode, 0, r.stderr)
        finally:
            tls.terminate()
            tls.wait(10)

    def test_4_contacts_follow_the_address_book(self):
        import requests
        auth = (USER, PASSWORD)
        # A space in the path: the book's URL stays one word wherever it is kept.
        book = f"{self.base}/{USER}/phone%20contacts/"
        made = requests.request(
            "MKCOL", book, auth=auth, headers={"Content-Type": "application/xml"},
            data='<?xml version="1.0"?><mkcol xmlns="DAV:" xmlns:CR="urn:ietf:params:xml:ns:carddav"><set><prop>'
                 '<resourcetype><collection/><CR:addressbook/></resourcetype><displayname>Phone</displayname>'
                 '</prop></set></mkcol>')
        self.assertEqual(made.status_code, 201, made.text)

        def card(name, uid, fn, extra):
            def put():
                r = requests.put(book + name, auth=auth, headers={"Content-Type": "text/vcard"},
                                 data=f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:{uid}\r\nFN:{fn}\r\n{extra}END:VCARD\r\n")
                self.assertIn(r.status_code, (201, 204), r.text)
            return put

        def remove(name):
            return lambda: self.assertEqual(requests.delete(book + name, auth=auth).status_code, 200)

        f = self.home / "contacts.evt"
        write_events(f, [(BIRTHDAY, 19700101, "Typed")])
        r = self.run_yorvel("--server", self.base + "/", "--user", USER, str(f), password=PASSWORD)
        self.assertEqual(r.returncode, 0, r.stderr)
        calendar = self.calendar(r.stdout.decode().split(" at ")[-1].rstrip(".\n"))
        self.assertEqual(self.run_yorvel("--contacts", str(f)).stdout.decode(),
                         f"Birthdays and anniversaries of {f} follow no address book.\n")
        r = self.run_yorvel("--contacts", "on", str(f))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"follow the address books:\n  {book}\n", r.stdout.decode())
        self.assertIn(book, self.run_yorvel("--contacts", str(f)).stdout.decode())
        r = self.run_yorvel("--sync", str(f))
        self.assertEqual(r.stdout.decode(), "Sent 1, received 0, removed 0 here and 0 there, 0 left alone.\n", r.stderr)

        quiet = "Sent 0, received 0, removed 0 here and 0 there, 0 left alone; contacts: "

        def delete_in_file(message):
            return lambda: write_events(f, [e for e in read_events(f) if e[2] != message])

        cases = [
            # (what, change, the line, the file's messages, the calendar's)
            ("a card added", card("ann.vcf", "ann-1", "Ann Lee", "BDAY:1980-03-15\r\n"),
             quiet + "1 added, 0 changed, 0 removed.", ["Ann Lee", "Typed"], ["Typed"]),
            ("a birthday changed", card("ann.vcf", "ann-1", "Ann Lee", "BDAY:1980-03-16\r\n"),
             quiet + "0 added, 1 changed, 0 removed.", ["Ann Lee", "Typed"], ["Typed"]),
            ("a name changed", card("ann.vcf", "ann-1", "Ann Lee-Smith", "BDAY:1980-03-16\r\n"),
             quiet + "0 added, 1 changed, 0 removed.", ["Ann Lee-Smith", "Typed"], ["Typed"]),
            ("a card without a birthday", card("cy.vcf", "cy-1", "Cy", "TEL:12345\r\n"), "Nothing to do.",
             ["Ann Lee-Smith", "Typed"], ["Typed"]),
            ("a hostile card: skipped and counted", card("bad.vcf", "bad-1", "Bad\x01Card", "BDAY:1990-01-01\r\n"),
             quiet + "0 added, 0 changed, 0 removed, 1 card skipped.", ["Ann Lee-Smith", "Typed"], ["Typed"]),
            ("another card added", card("eve.vcf", "eve-1", "Eve", "BDAY:1985-05-05\r\n"),
             quiet + "1 added, 0 changed, 0 removed.", ["Ann Lee-Smith", "Eve", "Typed"], ["Typed"]),
            ("a twin typed by hand and on the calendar: neither doubled nor taken off the calendar",
             card("typed.vcf", "typed-1", "Typed", "BDAY:19700101\r\n"), "Nothing to do.",
             ["Ann Lee-Smith", "Eve", "Typed"], ["Typed"]),
            ("a card's event deleted in the file stays deleted", delete_in_file("Eve"), "Nothing to do.",
             ["Ann Lee-Smith", "Typed"], ["Typed"]),
            ("a card removed", remove("ann.vcf"), quiet + "0 added, 0 changed, 1 removed.", ["Typed"], ["Typed"]),
            ("the twin's card removed: the calendar's event stays", remove("typed.vcf"), "Nothing to do.",
             ["Typed"], ["Typed"]),
        ]
        for what, change, line, here, there in cases:
            with self.subTest(what):
                change()
                synced = self.run_yorvel("--sync", str(f))
                self.assertEqual(synced.returncode, 0, synced.stderr)
                self.assertEqual(synced.stdout.decode(), line + "\n", what)
                self.assertEqual(messages(f), here, what)
                self.assertEqual(self.server_summaries(calendar), there, "no contact event reaches the calendar")
                before = self.requests_logged()
                again = self.run_yorvel("--sync", str(f))
                self.assertEqual(again.stdout.decode(), "Nothing to do.\n", again.stderr)
                self.assertLessEqual(self.requests_logged() - before, 2, "one listing each, calendar and book")

        with self.subTest("--import of the address book: once, with the line of a file import"):
            vcf = self.home / "phone.vcf"
            vcf.write_bytes(b"".join(requests.get(book + n, auth=auth).content for n in ("bad.vcf", "cy.vcf", "eve.vcf")))
            from_file = self.run_yorvel("--import", str(vcf), str(self.home / "from-file.evt"))
            from_server = self.run_yorvel("--import", book, "--user", USER, str(self.home / "from-server.evt"),
                                          password=PASSWORD)
            self.assertEqual(from_server.returncode, 0, from_server.stderr)
            self.assertEqual(from_server.stdout, from_file.stdout)
            self.assertEqual(read_events(self.home / "from-server.evt"), read_events(self.home / "from-file.evt"))
            self.assertIn(b"Skipped:", from_server.stdout)
            from_account = self.run_yorvel("--import", self.base + "/", "--user", USER,
                                           str(self.home / "from-account.evt"), password=PASSWORD)
            self.assertEqual(from_account.stdout, from_file.stdout, from_account.stderr)

        with self.subTest("off: the cards' events stay, still kept from the calendar"):
            card("di.vcf", "di-1", "Di", "BDAY:19910202\r\n")()
            self.assertEqual(self.run_yorvel("--sync", str(f)).stdout.decode(), quiet + "1 added, 0 changed, 0 removed.\n")
            r = self.run_yorvel("--contacts", "off", str(f))
            self.assertEqual(r.stdout.decode(), f"Birthdays and anniversaries of {f} follow no address book.\n")
            remove("di.vcf")()
            self.assertEqual(self.run_yorvel("--sync", str(f)).stdout.decode(), "Nothing to do.\n")
            self.assertEqual(messages(f), ["Di", "Typed"])
            self.assertEqual(self.server_summaries(calendar), ["Typed"])

    def test_5_a_stopped_server_leaves_the_file_as_it_was(self):
        f = self.home / "family.evt"
        write_events(f, read_events(f) + [(BIRTHDAY, 20010101, "Nephew")])
        before = f.read_bytes()
        self.radicale.terminate()
        self.radicale.wait(10)
        r = self.run_yorvel("--sync", str(f))
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot be reached", r.stderr.decode())
        self.assertIn("The event file is left as it was.", r.stderr.decode())
        self.assertEqual(f.read_bytes(), before)

    def test_6_the_password_is_in_no_file_and_no_command_line(self):
        secret = PASSWORD.encode()
        for path in self.home.rglob("*"):
            if path.is_file():
                self.assertNotIn(secret, path.read_bytes(), path)
        for args in self.commands:
            self.assertNotIn(PASSWORD, " ".join(args))
        self.assertNotIn(PASSWORD, " ".join(f"{k}={v}" for k, v in self.env.items()))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    EXE = os.path.abspath(sys.argv[1])
    missing = missing_tools()
    if missing:
        print("skipped: needs " + ", ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    # A private session bus for the secret store, ended with the test.
    if os.environ.get("YORVEL_TEST_PRIVATE_BUS") != "1":
        env = dict(os.environ, YORVEL_TEST_PRIVATE_BUS="1")
        sys.exit(subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode)
    unittest.main(argv=[sys.argv[0], "-v"])
