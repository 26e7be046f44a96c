#!/usr/bin/env python3
"""Times the window's end: from the close request (the close box's, made by --bench-close once
the rows of a 1,000-event last file are painted) to the end of the process, as the parent sees
it. Both ends read CLOCK_MONOTONIC.

   bench/window_close.py YORVEL32 [RUNS]

Run it with a private HOME and XDG folders whose settings name a 1,000-event file as the last
one (bench/window_startup.sh does), offscreen or with DISPLAY set."""
import os, statistics, subprocess, sys, time

program, runs = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 40
times = []
for _ in range(runs):
    proc = subprocess.Popen([program, "--bench-close"], stderr=subprocess.PIPE, text=True)
    request, said = None, []
    for line in proc.stderr:
        if line.startswith("close-request "):
            request = float(line.split()[1])
            break
        said.append(line)
    _, status = os.waitpid(proc.pid, 0)
    end = time.clock_gettime(time.CLOCK_MONOTONIC)
    proc.returncode = 0  # reaped above
    proc.stderr.close()
    if request is None:
        sys.exit(f"no close request was printed (wait status {status}): {''.join(said)}")
    times.append((end - request) * 1000)
times.sort()
print(" ".join(f"{t:.1f}" for t in times), file=sys.stderr) if os.environ.get("VERBOSE") else None
print(f"close to exit: median {statistics.median(times):.1f} ms, min {times[0]:.1f}, "
      f"max {times[-1]:.1f} over {runs} runs")
