#!/usr/bin/env python3
"""The rotating log file against Python 3.11's logging with the same settings.

Run by hand on Linux after building with -DVXL_BUILD_BENCH=ON:

    bench/logging_bench.py --build build/bench [--count 200000] [--repeat 3]

Each round logs COUNT INFO records of the same text on the logger
vxl.core.database.workspace, once through logging_bench (configure_logging's
file: "%(asctime)s %(levelname)s %(name)s: %(message)s", 2,000,000 bytes, 5
backups) and once through Python 3.11's RotatingFileHandler with the same
layout, limit and backups, each into a fresh folder, alternately. It prints
the best and median seconds of each, the ratio of the medians (ours over
Python's) and checks that both wrote the same number of lines and files.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

if sys.version_info[:2] != (3, 11):
    sys.exit(f"Python 3.11 expected, found {sys.version.split()[0]}")

PYTHON_SIDE = r"""
import logging, logging.handlers, os, sys, time
base, count = sys.argv[1], int(sys.argv[2])
os.makedirs(os.path.join(base, "logs"), exist_ok=True)
h = logging.handlers.RotatingFileHandler(os.path.join(base, "logs", "app.log"), maxBytes=2000000,
                                         backupCount=5, encoding="utf-8")
h.setFormatter(logging.Formatter("%(asctime)s %(levelname)s %(name)s: %(message)s", "%Y-%m-%d %H:%M:%S"))
root = logging.getLogger()
root.handlers[:] = [h]
root.setLevel(logging.INFO)
log = logging.getLogger("vxl.core.database.workspace")
start = time.perf_counter()
for i in range(count):
    log.info("workspace.synced record=" + str(i) + " table=components rows=42 elapsed_ms=3.25")
print("%.3f" % (time.perf_counter() - start))
"""


def lines_and_files(base):
    logs = os.path.join(base, "logs")
    names = sorted(os.listdir(logs))
    total = 0
    for n in names:
        with open(os.path.join(logs, n), "rb") as f:
            total += f.read().count(b"\n")
    return total, names


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--count", type=int, default=200000)
    ap.add_argument("--repeat", type=int, default=3)
    args = ap.parse_args()
    ours_prog = os.path.join(args.build, "bench", "logging_bench")
    ours, theirs = [], []
    for _ in range(args.repeat):
        with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
            ours.append(float(subprocess.run([ours_prog, a, str(args.count)], check=True,
                                             capture_output=True, text=True).stdout))
            theirs.append(float(subprocess.run([sys.executable, "-c", PYTHON_SIDE, b, str(args.count)], check=True,
                                               capture_output=True, text=True).stdout))
            la, lb = lines_and_files(a), lines_and_files(b)
            if la != lb:
                sys.exit(f"the two wrote different logs: {la} against {lb}")
    mo, mt = statistics.median(ours), statistics.median(theirs)
    print(f"records {args.count}, rounds {args.repeat}")
    print(f"rotating file (C++)  best {min(ours):.3f} s  median {mo:.3f} s")
    print(f"Python 3.11 logging  best {min(theirs):.3f} s  median {mt:.3f} s")
    print(f"ratio (median, ours / Python) {mo / mt:.3f}")


main()
