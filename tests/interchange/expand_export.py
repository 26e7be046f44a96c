#!/usr/bin/env python3
"""Reads an export with python3-icalendar, expands it with recurring-ical-events over ten
years and compares each event's dates with the listing's (one line of dates per event, in the
order of the events). Exits 77 when the modules are missing."""
import datetime
import sys

try:
    import icalendar
    import recurring_ical_events
except ImportError:
    sys.exit(77)


def main(ics_path, expected_path, first_year):
    with open(ics_path, "rb") as f:
        calendar = icalendar.Calendar.from_ical(f.read())
    with open(expected_path) as f:
        expected = [line.split() for line in f.read().splitlines()]
    events = list(calendar.walk("VEVENT"))
    if len(events) != len(expected):
        print(f"{len(events)} events in the export, {len(expected)} expected")
        return 1
    start = datetime.date(first_year, 1, 1)
    end = datetime.date(first_year + 10, 1, 1)
    found = {}
    for occurrence in recurring_ical_events.of(calendar).between(start, end):
        day = occurrence["DTSTART"].dt
        found.setdefault(str(occurrence["UID"]), []).append(day.isoformat())
    failures = 0
    for event, want in zip(events, expected):
        got = sorted(found.get(str(event["UID"]), []))
        if got != want:
            failures += 1
            print(f"{event['SUMMARY']}: expanded {got}, listing shows {want}")
    summaries = [str(e["SUMMARY"]) for e in events]
    if "Café in Windows-1252" not in summaries:
        print(f"the Windows-1252 message did not come out as UTF-8: {summaries}")
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2], int(sys.argv[3])))
