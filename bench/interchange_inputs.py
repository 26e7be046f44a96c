#!/usr/bin/env python3
"""Writes the hostile and the large sources the address book and calendar reader is measured
on into a folder (default /tmp/yorvel-interchange), for bench_interchange_run under
/usr/bin/time -v:

  abdate.vcf      one card with 60,000 labelled dates (X-ABDATE with its X-ABLabel)
  qp_folds.vcf    a line without a colon folded over 160,000 lines ending in "="
  semicolons.vcf  an N line of 50 MB of ";"
  nested_vevent.ics, nested_vcalendar.ics   300,000 VEVENTs and 200,000 VCALENDARs nested
  events.ics      10^5 events as the export writes them (bench_interchange_run export)
"""
import os
import sys

out = sys.argv[1] if len(sys.argv) > 1 else "/tmp/yorvel-interchange"
os.makedirs(out, exist_ok=True)


def write(name, text):
    with open(os.path.join(out, name), "w", newline="") as f:
        f.write(text)


lines = ["BEGIN:VCARD", "VERSION:3.0", "FN:Many Dates"]
for i in range(60000):
    lines.append(f"item{i}.X-ABDATE:{1900 + i % 100}-0{1 + i % 9}-1{i % 10}")
    lines.append(f"item{i}.X-ABLabel:" + ("_$!<Anniversary>!$_" if i % 2 else "Other"))
lines.append("END:VCARD")
write("abdate.vcf", "\r\n".join(lines) + "\r\n")

write("qp_folds.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Folded\r\nNOTE=\r\n" + " A=\r\n" * 160000 +
      "BDAY:19800101\r\nEND:VCARD\r\n")

write("semicolons.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + ";" * (50 << 20) +
      "\r\nBDAY:19800101\r\nEND:VCARD\r\n")

event = "DTSTART;VALUE=DATE:20300101\r\nSUMMARY:Deep\r\n"
n = 300000
write("nested_vevent.ics", "BEGIN:VCALENDAR\r\n" + "BEGIN:VEVENT\r\n" * n + event + "END:VEVENT\r\n" * n +
      "END:VCALENDAR\r\n")
n = 200000
write("nested_vcalendar.ics", "BEGIN:VCALENDAR\r\n" * n + "BEGIN:VEVENT\r\n" + event + "END:VEVENT\r\n" +
      "END:VCALENDAR\r\n" * n)
