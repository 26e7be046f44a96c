#!/usr/bin/env python3
"""Times commands in alternation, round after round, and prints each one's median and
quartiles of the wall time from start to end: a machine's drift then touches all of them
alike. Used by bench/window_startup.sh.

   bench/alternate.py ROUNDS NAME=COMMAND [NAME=COMMAND ...]"""
import shlex, statistics, subprocess, sys, time

rounds = int(sys.argv[1])
named = [arg.split("=", 1) for arg in sys.argv[2:]]
times = {name: [] for name, _ in named}
for command in (shlex.split(c) for _, c in named):  # warm the caches
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
for _ in range(rounds):
    for name, command in named:
        start = time.perf_counter()
        subprocess.run(shlex.split(command), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times[name].append((time.perf_counter() - start) * 1000)
width = max(len(name) for name, _ in named)
for name, _ in named:
    q = statistics.quantiles(times[name], n=4)
    print(f"{name:<{width}}  median {q[1]:6.1f} ms  quartiles {q[0]:6.1f} to {q[2]:6.1f} ms")
