#!/usr/bin/env python3
"""Times yorvel32's sync against a real Radicale, all in one run, and prints a small table:

    bench/server_bench.py [YORVEL32] [--events N] [--cards N] [--runs N] [--sections NAME,...]

YORVEL32 defaults to build-release/app/yorvel32 (configure it with -DCMAKE_BUILD_TYPE=Release).
The run starts its own Radicale on a free loopback port with a temporary storage folder, and a
gnome-keyring secret store in a private D-Bus session, and removes them all when it ends.
Radicale's own server answers in HTTP/1.0 and closes every connection, so the same sections run
a second time against Radicale under waitress (python3-waitress), which keeps one alive.

Sections, each a function of its own taking the bench and a server (see SECTIONS at the end):
- calendar_first_sync: `--server`, then the first `--sync` of N events onto the empty calendar;
- calendar_puts: the same objects (the bodies and names the sync sends) PUT one after another by
  a small client of this script's own, on one connection as long as the server keeps it;
- calendar_nothing_to_do: `--sync` with nothing to do, the median of several runs, the
  server's requests, and where its time goes;
- calendar_vdirsyncer: vdirsyncer, the peer, syncing the same objects from a folder of .ics
  files to a fresh calendar on the same server, first and with nothing to do;
- contacts_first_follow: a file of its own, `--server`, `--contacts on`, then the first `--sync`
  that takes the birthday of each of an address book's N cards into the file;
- contacts_nothing_changed: `--sync` of that file with nothing changed, the median of several
  runs, the requests to the address book and its peak memory.
--sections chooses the sections whose names begin with one of the names given (`contacts`
alone runs the address book's); a section needs the first of its kind before it.

Needs radicale, gnome-keyring-daemon and dbus-run-session (Debian packages radicale,
gnome-keyring, dbus-daemon); without dbus-monitor (dbus-bin), vdirsyncer or python3-waitress
their part is left out."""

import base64
import http.client
import os
import pathlib
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "sync"))
import radicaleserver  # noqa: E402  (the tests' own start of a Radicale)
USER, PASSWORD = "bench", "Yorvel-bench-secret"


def median_ms(seconds):
    return statistics.median(seconds) * 1000


# Radicale's application under waitress, which keeps a connection alive (Radicale's own server
# answers in HTTP/1.0 and closes each one); a line on stderr for each new connection. Waitress
# closes after an answer without a length, as Radicale's to a PUT is: the length is added.
KEPT_ALIVE = r"""
import os, sys, radicale, waitress
os.environ["RADICALE_CONFIG"] = sys.argv[1]
seen = set()
def served(environ, start_response):
    if environ.get("REMOTE_PORT") not in seen:
        seen.add(environ.get("REMOTE_PORT"))
        print("bench: a new connection", file=sys.stderr, flush=True)
    answer = {}
    body = b"".join(radicale.application(environ, lambda status, headers, *_: answer.update(
        status=status, headers=headers)))
    headers = [(k, v) for k, v in answer["headers"] if k.lower() != "content-length"]
    if not answer["status"].startswith(("1", "204", "304")):
        headers.append(("Content-Length", str(len(body))))
    start_response(answer["status"], headers)
    return [body]
waitress.serve(served, host="127.0.0.1", port=int(sys.argv[2]), threads=1, _quiet=True)
"""


def radicale_python():
    """The interpreter of the radicale command, which has its modules."""
    with open(shutil.which("radicale"), "rb") as launcher:
        return launcher.readline()[2:].decode().split()[0]


class Server:
    """A Radicale on a free loopback port, its log read for the requests that came since a mark."""

    def __init__(self, root, name, kept_alive=False):
        users = root / "users"
        users.write_text(f"{USER}:{PASSWORD}\n")
        self.port = radicaleserver.free_port()
        self.base = f"http://127.0.0.1:{self.port}"
        self.kept_alive = kept_alive
        config = root / f"{name}.conf"
        self.storage = root / f"{name}-storage"
        # The log at info tells each request and the server's own time for it.
        radicaleserver.write_config(config, self.port, users, self.storage, log_level="info")
        self.log = root / f"{name}.log"
        command = [radicale_python(), "-c", KEPT_ALIVE, str(config), str(self.port)] if kept_alive else None
        self.process = radicaleserver.start(config, self.port, self.log, command)
        self.at = 0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)

    def mark(self):
        self.at = self.log.stat().st_size

    def _text(self):
        with open(self.log, "rb") as log:
            log.seek(self.at)
            return log.read().decode(errors="replace")

    def since_mark(self):
        """(method, path, seconds) of each request answered since the mark, by the server's log."""
        return [(m[1], m[2], float(m[3]))
                for m in re.finditer(r"(\w+) response status for '([^']*)'.*? in ([0-9.]+) seconds", self._text())]

    def connections_since_mark(self):
        text = self._text()
        return text.count("bench: a new connection") if self.kept_alive else text.count(" response status for ")


class Client:
    """The script's own HTTP client: one http.client connection, opened again only when the
    server closes it, with the count of connections it took."""

    def __init__(self, port, timeout=30):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
        self.auth = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        self.connections = 0
        self.versions = set()
        opened = self.connection.connect

        def counted():
            self.connections += 1
            opened()
        self.connection.connect = counted

    def send(self, method, path, body=b"", headers=None):
        self.connection.request(method, path, body=body, headers={"Authorization": self.auth, **(headers or {})})
        answer = self.connection.getresponse()
        answer.read()
        self.versions.add(answer.version)
        if answer.will_close:
            self.connection.close()
        return answer.status

    def make_calendar(self, name):
        path = f"/{USER}/{name}/"
        body = ('<?xml version="1.0" encoding="utf-8"?><c:mkcalendar xmlns:d="DAV:" '
                'xmlns:c="urn:ietf:params:xml:ns:caldav"><d:set><d:prop>'
                f'<d:displayname>{name}</d:displayname></d:prop></d:set></c:mkcalendar>').encode()
        status = self.send("MKCALENDAR", path, body, {"Content-Type": "application/xml; charset=utf-8"})
        assert status == 201, f"MKCALENDAR {path}: {status}"
        return path


class Target:
    """A server, the bench's own client of it, and the event file kept in step with it."""

    def __init__(self, name, server, file):
        self.name, self.server, self.file = name, server, file
        self.client = Client(server.port)
        self.figures = {}


class Bench:
    def __init__(self, exe, events, cards, runs):
        self.exe = exe
        self.count = events
        self.cards = cards
        self.runs = runs
        self.rows = []  # (section, what, figure, goal)
        self.tmp = tempfile.TemporaryDirectory(prefix="yorvel-server-bench-")
        self.root = pathlib.Path(self.tmp.name)
        self.home = self.root / "home"
        runtime = self.root / "run"
        for d in (self.home, runtime):
            d.mkdir(mode=0o700)
        self.env = dict(os.environ, HOME=str(self.home), XDG_CONFIG_HOME=str(self.home / ".config"),
                        XDG_STATE_HOME=str(self.home / ".local/state"), XDG_DATA_HOME=str(self.home / ".local/share"),
                        XDG_CACHE_HOME=str(self.home / ".cache"), XDG_RUNTIME_DIR=str(runtime), LC_ALL="C.UTF-8")
        self.env.pop("SSL_CERT_FILE", None)
        # The keyring's own password, not the server's: it makes and unlocks the login keyring.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input=b"keyring",
                       env=self.env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
        first = self.home / "bench.evt"
        subprocess.run([sys.executable, str(HERE / "make_events.py"), str(first), str(events)], check=True)
        self.objects = self.sync_bodies(first)
        self.targets = []
        self.targets.append(Target("CalDAV, Radicale's own server", Server(self.root, "radicale"), first))
        if subprocess.run([radicale_python(), "-c", "import waitress"], capture_output=True).returncode == 0:
            # A copy: the setting and the state are per event file; the objects are the same.
            second = self.home / "bench-kept-alive.evt"
            shutil.copyfile(first, second)
            self.targets.append(Target("CalDAV, Radicale under waitress, kept alive",
                                       Server(self.root, "waitress", kept_alive=True), second))
        else:
            self.row("CalDAV, Radicale under waitress, kept alive", "left out: no python3-waitress", "")

    def close(self):
        for t in self.targets:
            t.server.stop()
        self.tmp.cleanup()

    def row(self, section, what, figure, goal=""):
        self.rows.append((section, what, figure, goal))

    def yorvel(self, *args, password=None, check=True):
        done = subprocess.run([self.exe, *args], env=self.env, capture_output=True, timeout=600,
                              input=(password + "\n").encode() if password is not None else b"")
        if check and done.returncode != 0:
            raise RuntimeError(f"yorvel32 {' '.join(args)}: {done.stderr.decode()}")
        return done

    def timed(self, args, env=None):
        """Wall seconds and the finished process, with its peak memory (max_rss, KiB) from the
        kernel's account of it; killed after 600 s."""
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            start = time.perf_counter()
            process = subprocess.Popen(args, env=env or self.env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
            watchdog = threading.Timer(600, process.kill)
            watchdog.start()
            _, status, usage = os.wait4(process.pid, 0)
            seconds = time.perf_counter() - start
            watchdog.cancel()
            process.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            err.seek(0)
            done = subprocess.CompletedProcess(args, process.returncode, out.read(), err.read())
        done.max_rss = usage.ru_maxrss
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(map(str, args))}: {done.stderr.decode()}{done.stdout.decode()}")
        return seconds, done

    def sync_bodies(self, file):
        """(name, body) of each object as the sync sends it: the export's per-event writer
        wraps each VEVENT in the export's head and tail, and names it by its UID's first part."""
        export = self.yorvel("--export-ics", str(file)).stdout.decode()
        head, *events = export.split("BEGIN:VEVENT\r\n")
        tail = "END:VCALENDAR\r\n"
        objects = []
        for e in events:
            uid = re.search(r"^UID:(.*)\r$", e, re.M)[1]
            objects.append((uid.split("@")[0] + ".ics", (head + "BEGIN:VEVENT\r\n" + e.replace(tail, "") + tail)))
        assert len(objects) == self.count, len(objects)
        return objects


def server_time(requests):
    return sum(seconds for _, _, seconds in requests)


def calendar_first_sync(b, t):
    b.yorvel("--server", t.server.base + "/", "--user", USER, str(t.file), password=PASSWORD)
    t.server.mark()
    seconds, done = b.timed([b.exe, "--sync", str(t.file)])
    requests = t.server.since_mark()
    assert done.stdout.decode().startswith(f"Sent {b.count},"), done.stdout
    t.figures["first"] = seconds
    b.row(t.name, f"yorvel32 --sync, first, {b.count} events", f"{seconds:.2f} s",
          f"{len(requests)} requests, {t.server.connections_since_mark()} connections, "
          f"server {server_time(requests):.2f} s")


def calendar_puts(b, t):
    calendar = t.client.make_calendar("bench-puts")
    t.client.connection.close()  # the count starts afresh
    t.server.mark()
    before = t.client.connections
    start = time.perf_counter()
    for name, body in b.objects:
        status = t.client.send("PUT", calendar + name, body.encode(),
                               {"Content-Type": "text/calendar; charset=utf-8", "If-None-Match": "*"})
        assert status == 201, status
    seconds = time.perf_counter() - start
    requests = t.server.since_mark()
    versions = "/".join(f"HTTP/{v // 10}.{v % 10}" for v in sorted(t.client.versions))
    b.row(t.name, f"{b.count} sequential PUTs, own client", f"{seconds:.2f} s",
          f"{t.client.connections - before} connections ({versions}), server {server_time(requests):.2f} s")
    if "first" in t.figures:
        b.row(t.name, "ratio: first sync / PUTs", f"{t.figures['first'] / seconds:.2f}", "goal <= 1.25")


def passes_with_nothing_to_do(b, t, file):
    """Each of the runs' wall seconds, requests, connections and peak memory."""
    times, counts, connections, peaks = [], [], [], []
    for _ in range(b.runs):
        t.server.mark()
        seconds, done = b.timed([b.exe, "--sync", str(file)])
        assert done.stdout == b"Nothing to do.\n", done.stdout
        times.append(seconds)
        counts.append(t.server.since_mark())
        connections.append(t.server.connections_since_mark())
        peaks.append(done.max_rss)
    return times, counts, connections, peaks


def calendar_nothing_to_do(b, t):
    times, counts, connections, _ = passes_with_nothing_to_do(b, t, t.file)
    requests = counts[-1]
    b.row(t.name, f"yorvel32 --sync, nothing to do (median of {b.runs})", f"{median_ms(times):.1f} ms",
          f"goal <= 50 ms; min {min(times) * 1000:.1f} ms")
    b.row(t.name, "  its requests", str(max(len(r) for r in counts)),
          f"goal <= 2; {max(connections)} connection(s); " +
          ", ".join(f"{m} {s * 1000:.1f} ms at the server" for m, _, s in requests))
    for what, ms, how in where_the_time_goes(b, t):
        b.row(t.name, "  " + what, f"{ms:.1f} ms", how)


def where_the_time_goes(b, t):
    """The parts of a pass with nothing to do, as medians: the executable alone (--list), timed
    as it is; then, by the messages of the pass on the session bus as dbus-monitor sees them,
    the time to the first (the module, Qt, the settings and the event file) and from the first
    to the last (the secret store); the server's own time from its log; the rest. Nothing is
    traced, so each part runs at full speed."""
    runs = max(5, b.runs // 2)
    alone = median_ms([b.timed([b.exe, "--list", str(t.file)])[0] for _ in range(runs)])
    parts = [("process start (--list alone)", alone, "timed")]
    if not shutil.which("dbus-monitor"):
        return parts
    record = b.root / "bus"
    with open(record, "wb") as out:
        monitor = subprocess.Popen(["dbus-monitor", "--session"], env=b.env, stdout=out, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 10
        while b"NameAcquired" not in record.read_bytes():
            if time.monotonic() > deadline:
                raise RuntimeError("dbus-monitor did not start")
            time.sleep(0.01)
        windows = []
        for _ in range(runs):
            t.server.mark()
            begin = time.time()
            seconds, _ = b.timed([b.exe, "--sync", str(t.file)])
            windows.append((begin, seconds, server_time(t.server.since_mark())))
        time.sleep(0.2)
    finally:
        monitor.terminate()
        monitor.wait(10)
    # Calls and their answers: the bus's signals at the end of the process are no work of it.
    messages = [(float(m[1]), m[2], m[3], m[4]) for m in re.finditer(
        r"^(?:method call|method return|error) time=([0-9.]+) sender=(\S+) -> destination=(\S+)(.*)$",
        record.read_text(errors="replace"), re.M)]
    to_bus, on_bus, rest = [], [], []
    for begin, seconds, own in windows:
        ours = [m for m in messages if begin <= m[0] <= begin + seconds]
        # Each connection of the pass begins with a Hello to the bus: those are its names.
        names = {sender for _, sender, _, rest in ours if rest.endswith("member=Hello")}
        times = [t for t, sender, to, _ in ours if sender in names or to in names]
        to_bus.append(times[0] - begin)
        on_bus.append(times[-1] - times[0])
        rest.append(begin + seconds - times[-1] - own)
    return parts + [("module load, Qt start, settings, event file", median_ms(to_bus) - alone,
                     "to the first message on the bus, less the above"),
                    ("secret store: first to last message", median_ms(on_bus), "dbus-monitor"),
                    ("the request: the server's own time", median_ms([w[2] for w in windows]), "server's log"),
                    ("state file, request's transport, the pass, the exit", median_ms(rest),
                     "the rest, less the server")]


def calendar_vdirsyncer(b, t):
    section = t.name + ": vdirsyncer, the peer"
    if not shutil.which("vdirsyncer"):
        b.row(section, "left out: no vdirsyncer", "")
        return
    folder = b.root / f"vdir-{t.server.port}" / "events"
    folder.mkdir(parents=True)
    for name, body in b.objects:
        (folder / name).write_text(body, newline="")
    calendar = t.client.make_calendar("bench-vdirsyncer")
    config = b.root / f"vdirsyncer-{t.server.port}.conf"
    config.write_text(f'[general]\nstatus_path = "{b.root / f"vdirsyncer-status-{t.server.port}"}"\n\n'
                      '[pair bench]\na = "folder"\nb = "server"\ncollections = null\n\n'
                      f'[storage folder]\ntype = "filesystem"\npath = "{folder}"\nfileext = ".ics"\n\n'
                      f'[storage server]\ntype = "caldav"\nurl = "{t.server.base}{calendar}"\n'
                      f'username = "{USER}"\npassword = "{PASSWORD}"\n')
    command = ["vdirsyncer", "-c", str(config)]
    subprocess.run(command + ["discover"], env=b.env, input=b"y\n" * 4, capture_output=True, check=True, timeout=60)
    t.server.mark()
    seconds, _ = b.timed(command + ["sync"])
    requests = t.server.since_mark()
    b.row(section, f"vdirsyncer sync, first, {b.count} objects", f"{seconds:.2f} s",
          f"{len(requests)} requests, server {server_time(requests):.2f} s")
    times = []
    for _ in range(max(3, b.runs // 4)):
        t.server.mark()
        seconds, _ = b.timed(command + ["sync"])
        times.append(seconds)
    requests = t.server.since_mark()
    b.row(section, f"vdirsyncer sync, nothing to do (median of {len(times)})", f"{median_ms(times):.0f} ms",
          f"{len(requests)} requests, server {server_time(requests) * 1000:.1f} ms")


def write_cards(folder, count):
    """An address book as the server keeps it: its properties and a file for each card."""
    folder.mkdir(parents=True)
    (folder / ".Radicale.props").write_text('{"D:displayname": "Phone", "tag": "VADDRESSBOOK"}')
    for n in range(count):
        (folder / f"card-{n:05}.vcf").write_text(
            f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-{n}@bench\r\nFN:Contact {n}\r\nN:{n};Contact;;;\r\n"
            f"TEL;TYPE=CELL:+44 7700 {n:06}\r\nBDAY:{1950 + n % 60}-{1 + n % 12:02}-{1 + n % 28:02}\r\n"
            "END:VCARD\r\n", newline="")


def contacts_section(t):
    return t.name.replace("CalDAV", "CardDAV")


def contacts_first_follow(b, t):
    section = contacts_section(t)
    # Written into the storage folder directly, as a server that holds them already.
    book = f"/{USER}/phone/"
    write_cards(t.server.storage / "collection-root" / USER / "phone", b.cards)
    # Radicale hashes and caches every item at its first listing of a collection, which takes
    # longer for 10,000 cards than a request may: done once before, as on a server in use.
    start = time.perf_counter()
    warm_up = Client(t.server.port, timeout=600)
    status = warm_up.send("PROPFIND", book, headers={"Depth": "1"})
    warm_up.connection.close()
    assert status == 207, f"PROPFIND {book}: {status}"
    b.row(section, f"Radicale's first listing of {b.cards} cards, uncached", f"{time.perf_counter() - start:.2f} s",
          "warm-up, before the follow")
    t.contacts = (b.home / f"contacts-{t.server.port}.evt", book)
    file = t.contacts[0]
    subprocess.run([sys.executable, str(HERE / "make_events.py"), str(file), "0"], check=True)
    b.yorvel("--server", t.server.base + "/", "--user", USER, str(file), password=PASSWORD)
    assert book in b.yorvel("--contacts", "on", str(file)).stdout.decode()
    t.server.mark()
    seconds, done = b.timed([b.exe, "--sync", str(file)])
    requests = t.server.since_mark()
    assert f"; contacts: {b.cards} added, 0 changed, 0 removed." in done.stdout.decode(), done.stdout
    events = len(b.yorvel("--list", "--all", "--tsv", str(file)).stdout.decode().splitlines()) - 1
    assert events == b.cards, events
    b.row(section, f"yorvel32 --sync, first follow, {b.cards} cards", f"{seconds:.2f} s",
          f"{len(requests)} requests, {t.server.connections_since_mark()} connections, "
          f"server {server_time(requests):.2f} s")
    b.row(section, "  its max RSS", f"{done.max_rss / 1024:.1f} MiB")


def contacts_nothing_changed(b, t):
    section = contacts_section(t)
    file, book = t.contacts
    times, counts, connections, peaks = passes_with_nothing_to_do(b, t, file)
    on_book = [[r for r in requests if r[1].startswith(book)] for requests in counts]
    b.row(section, f"yorvel32 --sync, contacts, nothing changed (median of {b.runs})",
          f"{median_ms(times):.1f} ms", f"goal <= 50 ms; min {min(times) * 1000:.1f} ms")
    own = [server_time(r) for r in counts]
    b.row(section, "  less the server's own time", f"{median_ms([s - o for s, o in zip(times, own)]):.1f} ms",
          f"median; the server's own {median_ms(own):.1f} ms, by its log")
    b.row(section, "  its requests to the address book", str(max(len(r) for r in on_book)),
          "goal <= 2; " + ", ".join(f"{m} {s * 1000:.1f} ms at the server" for m, _, s in on_book[-1]) +
          f"; {max(len(r) - len(o) for r, o in zip(counts, on_book))} to the calendar, "
          f"{max(connections)} connection(s) in all")
    b.row(section, "  its max RSS", f"{max(peaks) / 1024:.1f} MiB", f"median {statistics.median(peaks) / 1024:.1f} MiB")


SECTIONS = [calendar_first_sync, calendar_puts, calendar_nothing_to_do, calendar_vdirsyncer,
            contacts_first_follow, contacts_nothing_changed]


def print_table(rows, load):
    width = max(len(r[1]) for r in rows)
    section = None
    for name, what, figure, goal in rows:
        if name != section:
            print(f"\n{name}")
            section = name
        print(f"  {what:<{width}}  {figure:>10}  {goal}")
    print("\nload average (1, 5, 15 min): before " + " ".join(f"{x:.2f}" for x in load[0]) +
          ", after " + " ".join(f"{x:.2f}" for x in load[1]) + f"; {os.cpu_count()} cores")


def main():
    args = sys.argv[1:]

    def option(name, default):
        if name in args:
            at = args.index(name)
            value = int(args[at + 1])
            del args[at:at + 2]
            return value
        return default
    events = option("--events", 1000)
    cards = option("--cards", 10000)
    runs = option("--runs", 21)
    sections = SECTIONS
    if "--sections" in args:
        at = args.index("--sections")
        names = args[at + 1].split(",")
        del args[at:at + 2]
        sections = [s for s in SECTIONS if s.__name__.startswith(tuple(names))]
        if not sections:
            sys.exit("no section begins with " + ", ".join(names) + ": " + ", ".join(s.__name__ for s in SECTIONS))
    exe = os.path.abspath(args[0] if args else HERE.parent / "build-release/app/yorvel32")
    missing = [t for t in ("radicale", "gnome-keyring-daemon", "dbus-run-session") if not shutil.which(t)]
    if missing:
        sys.exit("needs " + ", ".join(missing))
    # A private session bus for the secret store, ended with the run.
    if os.environ.get("YORVEL_BENCH_PRIVATE_BUS") != "1":
        env = dict(os.environ, YORVEL_BENCH_PRIVATE_BUS="1")
        sys.exit(subprocess.run(["dbus-run-session", "--", sys.executable, *sys.argv], env=env).returncode)
    load = [os.getloadavg()]
    bench = Bench(exe, events, cards, runs)
    try:
        for target in bench.targets:
            for section in sections:
                section(bench, target)
    finally:
        bench.close()
    load.append(os.getloadavg())
    print_table(bench.rows, load)


if __name__ == "__main__":
    main()
