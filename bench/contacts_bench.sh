#!/usr/bin/env bash
# Following an address book of 10,000 cards, against a Radicale on a free loopback port:
# the first --sync that takes every card's birthday into the file, then a --sync with nothing
# changed (its requests counted in Radicale's log). The cards are written into Radicale's
# storage folder directly, as a server that holds them already; Radicale reads and hashes
# them at the first request, which the first follow pays for as it would against a real one.
#
#   bench/contacts_bench.sh YORVEL32 [CARDS]      needs radicale, curl and hyperfine
set -euo pipefail

exe="$(realpath "${1:?usage: contacts_bench.sh YORVEL32 [CARDS]}")"
cards="${2:-10000}"
for tool in radicale hyperfine curl /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool" >&2; exit 77; }
done

work="$(mktemp -d)"
radicale_pid=""
cleanup() {
  [ -n "$radicale_pid" ] && kill "$radicale_pid" 2>/dev/null && wait "$radicale_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_STATE_HOME="$work/home/.local/state"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" LC_ALL=C.UTF-8
unset DBUS_SESSION_BUS_ADDRESS  # no secret store: the password comes from standard input
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "ann:bench" > "$work/users"
echo bench > "$work/password"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
cat > "$work/radicale.conf" <<EOF
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/storage
[logging]
level = info
EOF
book="$work/storage/collection-root/ann/phone"
mkdir -p "$book"
echo '{"D:displayname": "Phone", "tag": "VADDRESSBOOK"}' > "$book/.Radicale.props"
python3 - "$book" "$cards" <<'EOF'
import sys
folder, count = sys.argv[1], int(sys.argv[2])
for n in range(count):
    with open(f"{folder}/card-{n:05}.vcf", "w") as f:
        f.write(f"BEGIN:VCARD\r\nVERSION:3.0\r\nUID:card-{n}@bench\r\nFN:Contact {n}\r\nN:{n};Contact;;;\r\n"
                f"TEL;TYPE=CELL:+44 7700 {n:06}\r\nBDAY:{1950 + n % 60}-{1 + n % 12:02}-{1 + n % 28:02}\r\n"
                "END:VCARD\r\n")
EOF
radicale --config "$work/radicale.conf" 2> "$work/radicale.log" &
radicale_pid=$!
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done

# Radicale hashes and caches every item at its first listing of a collection, which takes
# longer for 10,000 cards than a request may: done once before, as on a server in use.
curl -s -o /dev/null -u ann:bench -X PROPFIND -H "Depth: 1" --max-time 600 "http://127.0.0.1:$port/ann/phone/"

file="$HOME/contacts.evt"
python3 -c 'import struct, sys; h = b"Yorvel for Win95 v2.0"
open(sys.argv[1], "wb").write(bytes([len(h)]) + h + b"\x1a" + struct.pack("<I", 0))' "$file"
"$exe" --server "http://127.0.0.1:$port/ann/" --user ann "$file" < "$work/password" > /dev/null 2>&1
"$exe" --contacts on "$file" < "$work/password" > /dev/null 2>&1
requests() { grep -c " request for " "$work/radicale.log" || true; }

echo "== first follow of an address book of $cards cards"
before="$(requests)"
status=0
/usr/bin/time -f "wall %e s, max RSS %M KiB" "$exe" --sync "$file" < "$work/password" > "$work/line.txt" \
  2> "$work/time.txt" || status=$?
sed 's/^/  /' "$work/line.txt"
grep -v "password is asked" "$work/time.txt" | sed 's/^/  /'
echo "  requests: $(( $(requests) - before ))"
[ "$status" = 0 ] || { echo "  --sync failed ($status)"; exit 1; }
echo "  events in the file: $("$exe" --list --all --tsv "$file" | tail -n +2 | wc -l)"

echo "== a pass with nothing changed"
before="$(requests)"
"$exe" --sync "$file" < "$work/password" 2> /dev/null | sed 's/^/  /'
echo "  requests: $(( $(requests) - before )) (the calendar's and the address book's listing)"
hyperfine --warmup 2 --runs 20 --style basic "$exe --sync $file < $work/password" 2>&1 | sed 's/^/  /'
/usr/bin/time -f "  max RSS %M KiB" "$exe" --sync "$file" < "$work/password" 2>&1 >/dev/null | grep "max RSS"
