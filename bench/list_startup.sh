#!/usr/bin/env bash
# Times `yorvel32 --list` on an event file of 10,000 events with hyperfine (Debian package
# "hyperfine"): the whole run of the executable, start-up and loader included.
#
#   bench/list_startup.sh [YORVEL32 ...]
#
# Every executable given is timed in the same run, so an older build can stand beside the
# current one; without arguments build/app/yorvel32 is timed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
command -v hyperfine >/dev/null || { echo "needs hyperfine (apt-get install hyperfine)" >&2; exit 1; }
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$here/../build/app/yorvel32")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$work/ten_thousand.evt" <<'PY'
import random, struct, sys
random.seed(7)
def text(b):
    return (bytes([len(b)]) if len(b) < 0xFF else b"\xff" + struct.pack("<H", len(b))) + b
out = text(b"Yorvel for Win95 v2.0") + bytes([0x1A]) + struct.pack("<I", 10000)
for i in range(10000):
    date = random.randint(1930, 2020) * 10000 + random.randint(1, 12) * 100 + random.randint(1, 28)
    kind = (0, 1, 0, 3, 4)[i % 5]  # no alarms: past ones would be dropped on reading
    out += struct.pack("<ii", kind, date) + text(b"Event number %d for someone" % i)
open(sys.argv[1], "wb").write(out)
PY

commands=()
for p in "${programs[@]}"; do
  commands+=("$p --list $work/ten_thousand.evt" "$p --list --all $work/ten_thousand.evt")
done
# A private settings folder, so the user's last file plays no part.
XDG_CONFIG_HOME="$work" hyperfine -N --warmup 20 --runs 300 "${commands[@]}"
