#!/usr/bin/env python3
"""Writes a large event file for measuring by hand, in random order (not as the program saves):

    bench/make_events.py OUTPUT.evt [COUNT] [--cards]

COUNT birthdays (default 10^6) on random days of 1930..2020, each with a message of its own.
With --cards, OUTPUT is instead a vCard address book of COUNT contacts with a birthday each,
for timing an import."""

import random
import struct
import sys


def text(b):
    return (bytes([len(b)]) if len(b) < 0xFF else b"\xff" + struct.pack("<H", len(b))) + b


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    cards = "--cards" in sys.argv
    path = args[0]
    count = int(args[1]) if len(args) > 1 else 10**6
    random.seed(1996)
    out = bytearray()
    if not cards:
        out += text(b"Yorvel for Win95 v2.0") + bytes([0x1A]) + struct.pack("<I", count)
    for i in range(count):
        year, month, day = random.randint(1930, 2020), random.randint(1, 12), random.randint(1, 28)
        name = (b"Contact number %d" if cards else b"Person number %d") % i
        if cards:
            out += b"BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%s\r\nBDAY:%04d-%02d-%02d\r\nEND:VCARD\r\n" % (
                name, year, month, day)
        else:
            out += struct.pack("<ii", 0, year * 10000 + month * 100 + day) + text(name)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
