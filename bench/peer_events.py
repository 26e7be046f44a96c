#!/usr/bin/env python3
"""Writes the same annual events in the formats of this program and of three peers that list
upcoming dates in a terminal, so their listings can be timed side by side (bench/list_peers.sh):

   bench/peer_events.py COUNT FOLDER

FOLDER gets events.evt (this program), birthdays (birthday(1), read with -f), gcalrc (a gcal
resource file, read with -f) and reminders.rem (remind). Birthdays, anniversaries and annual
events in turn, dated 1930 to 2020 on days every month has; each peer is told to warn 30 days
ahead, as this program does by default. No alarms: a past one is dropped on reading."""
import random, struct, sys

count, folder = int(sys.argv[1]), sys.argv[2]
random.seed(7)
months = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()


def text(b):
    return (bytes([len(b)]) if len(b) < 0xFF else b"\xff" + struct.pack("<H", len(b))) + b


evt = [text(b"Yorvel for Win95 v2.0") + bytes([0x1A]) + struct.pack("<I", count)]
birthdays, gcalrc, reminders = [], [], []
for i in range(count):
    year, month, day = random.randint(1930, 2020), random.randint(1, 12), random.randint(1, 28)
    kind = (0, 1, 0, 3, 4)[i % 5]
    message = f"Event number {i} for someone"
    evt.append(struct.pack("<ii", kind, year * 10000 + month * 100 + day) + text(message.encode()))
    flag = {0: "bd", 1: "ann"}.get(kind, "ev")
    # birthday(1) shows an "ev" with a year in that year only.
    birthdays.append(f"{message}={day:02}/{month:02}" + (f"/{year} " if kind < 3 else " ") + flag)
    gcalrc.append(f"0000{month:02}{day:02} {message}")
    reminders.append(f"REM {months[month - 1]} {day} +30 MSG {message}")

open(f"{folder}/events.evt", "wb").write(b"".join(evt))
for name, lines in (("birthdays", birthdays), ("gcalrc", gcalrc), ("reminders.rem", reminders)):
    open(f"{folder}/{name}", "w").write("\n".join(lines) + "\n")
