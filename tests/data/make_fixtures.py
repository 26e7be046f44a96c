#!/usr/bin/env python3
"""Writes the event-file fixtures beside this script. The tests compare against these bytes,
so change them only together with the format: run it, then check the diff by hand."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
HEADER = b"Yorvel for Win95 v2.0"
MARKER = 0x1A
BIRTHDAY, ALARM = 0, 2


def prefix(n):
    """The shortest length prefix, as the program writes it."""
    if n < 0xFF:
        return bytes([n])
    if n < 0xFFFE:
        return b"\xff" + struct.pack("<H", n)
    return b"\xff\xff\xff" + struct.pack("<I", n)


def string(text):
    return prefix(len(text)) + text


def wide_string(text):
    units = text.encode("utf-16-le")
    return b"\xff\xfe\xff" + prefix(len(units) // 2) + units


def head(count, header=None, marker=MARKER):
    return (header if header is not None else string(HEADER)) + bytes([marker]) + struct.pack("<I", count)


def record(kind, date, message, encode=string):
    return struct.pack("<ii", kind, date) + encode(message)


def text_of_length(n):
    """Readable filler that shows where a cut lands."""
    pattern = b"0123456789abcdefghijklmnopqrstuvwxyz"
    return (pattern * (n // len(pattern) + 1))[:n]


MUM = record(BIRTHDAY, 19600315, b"Mum")
DAD = record(1, 19650704, b"Dad and Mum")

FIXTURES = {
    "empty.evt": head(0),
    "one_event.evt": head(1) + MUM,
    "message_254.evt": head(1) + record(BIRTHDAY, 19600315, text_of_length(254)),
    "message_255.evt": head(1) + record(BIRTHDAY, 19600315, text_of_length(255)),
    "message_65533.evt": head(1) + record(BIRTHDAY, 19600315, text_of_length(65533)),
    "message_65534.evt": head(1) + record(BIRTHDAY, 19600315, text_of_length(65534)),
    "wide_message.evt": head(1) + record(BIRTHDAY, 19600315, "Mum", wide_string),
    "wide_header.evt": head(1, header=wide_string(HEADER.decode())) + MUM,
    # Two records announced; the second stops inside its message.
    "cut_in_record.evt": head(2) + MUM + DAD[:-4],
    "count5_records3.evt": head(5) + MUM + DAD + record(ALARM, 20300101, b"Dentist"),
    "header_wrong_case.evt": head(1, header=string(b"Yorvel for WIN95 v2.0")) + MUM,
    "marker_1b.evt": head(1, marker=0x1B) + MUM,
    # 40 bytes whose first string claims 4 GiB - 1.
    "huge_header_length.evt": (b"\xff\xff\xff" + struct.pack("<I", 0xFFFFFFFF) + text_of_length(33)),
    # A well-formed start, then a message claiming 4 GiB - 1 with three bytes behind it.
    "huge_message_length.evt": head(1) + struct.pack("<ii", BIRTHDAY, 19600315) + b"\xff\xff\xff"
    + struct.pack("<I", 0xFFFFFFFF) + b"Mum",
    "huge_count.evt": head(0x7FFFFFFF) + MUM + DAD,
    "count0_then_records.evt": head(0) + MUM + DAD,
}


def main():
    for name, data in FIXTURES.items():
        (HERE / name).write_bytes(data)
    assert len(FIXTURES["empty.evt"]) == 27
    assert len(FIXTURES["one_event.evt"]) == 39
    assert len(FIXTURES["huge_header_length.evt"]) == 40


if __name__ == "__main__":
    main()
