#!/usr/bin/env bash
# Times `yorvel32 --list` beside peers that list upcoming dates in a terminal, on the same
# events in each one's own format (bench/peer_events.py): birthday(1), gcal and remind, and a
# no-op C program as the floor of any start. One hyperfine run for 1,000 and 10,000 events.
# The goals: on 1,000 events faster than each peer and at most 1.5 times the no-op; on 10,000
# at least 3 times faster than birthday(1).
#
#   bench/list_peers.sh [YORVEL32 ...]
#
# Every executable given is timed in the same run, so an older build can stand beside the
# current one; without arguments build-release/app/yorvel32 is timed (use a Release build).
# The peers and hyperfine are installed with apt-get when missing. gcal's list of the next
# 30 days ends at the year's end, so in December it prints fewer events than the others.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=("$here/../build-release/app/yorvel32")
for p in "${programs[@]}"; do
  [ -x "$p" ] || { echo "no executable at $p" >&2; exit 1; }
done
missing=()
for tool in hyperfine birthday gcal remind; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
cc="$(command -v cc || command -v gcc)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo 'int main(void) { return 0; }' > "$work/noop.c"
"$cc" -O2 -o "$work/noop" "$work/noop.c"
commands=("$work/noop")
for count in 1000 10000; do
  mkdir "$work/$count"
  python3 "$here/peer_events.py" "$count" "$work/$count"
  for p in "${programs[@]}"; do
    commands+=("$p --list $work/$count/events.evt")
  done
  commands+=("birthday -W 30 -f $work/$count/birthdays"
             "gcal -f $work/$count/gcalrc -cdl30+"
             "remind -q $work/$count/reminders.rem")
done
# A private home and settings folder, so no one's own files play a part.
HOME="$work" XDG_CONFIG_HOME="$work" hyperfine -N --warmup 5 --export-markdown "$work/table.md" \
  "${commands[@]}" >&2
sed "s|$work/||g" "$work/table.md"
