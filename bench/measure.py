#!/usr/bin/env python3
"""Whole-process measurements for bench/run.sh.

  measure.py N [--cpus K] A... [-- B...]

Runs command A (and B) N times each, taken in turn (A, B, A, B, ...) so that
both see the same stretch of a shared machine, optionally pinned to K cores
(taskset over the last K cores this process may use). Prints one line per
command: wall median, wall minimum, CPU median, CPU minimum (seconds, user
plus system of the process and every child it waited for, from wait4) and
the largest peak resident size (megabytes, 10^6 bytes).
"""
import os
import statistics
import subprocess
import sys
import time


def run_once(cmd):
    start = time.perf_counter()
    child = subprocess.Popen(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, _, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    child.returncode = 0  # reaped by wait4
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024 / 1e6


def main():
    args = sys.argv[1:]
    n = int(args.pop(0))
    prefix = []
    if args[0] == "--cpus":
        k = int(args[1])
        args = args[2:]
        cores = sorted(os.sched_getaffinity(0))[-k:]
        prefix = ["taskset", "-c", ",".join(map(str, cores))]
    cmds = [args]
    if "--" in args:
        cut = args.index("--")
        cmds = [args[:cut], args[cut + 1:]]
    runs = [[] for _ in cmds]
    for _ in range(n):
        for k, cmd in enumerate(cmds):
            runs[k].append(run_once(prefix + cmd))
    for r in runs:
        wall, cpu, rss = zip(*r)
        print("%.4f %.4f %.4f %.4f %.1f" % (statistics.median(wall), min(wall),
                                            statistics.median(cpu), min(cpu), max(rss)))


main()
