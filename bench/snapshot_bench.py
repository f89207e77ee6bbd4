#!/usr/bin/env python3
"""Capture and normalisation of a large WAL database against the plain pipeline.

Run by hand on Linux after building with -DVXL_BUILD_BENCH=ON:

    bench/snapshot_bench.py --build build/bench [--size-mib 512] [--wal-mib 64] [--repeat 3]

It generates a database of about SIZE MiB whose last WAL-MiB sit uncheckpointed
in its "-wal" (the writer ends without closing, as a crash would leave it), then
times, alternately and REPEAT times each:
  - snapshot_bench: capture (hashing copy, fingerprints, re-hash) and
    normalisation (recovery, integrity check, checkpoint, journal mode);
  - the plain pipeline a user could script for the same work: cp --reflink=never
    of the files, openssl dgst -sha256 of each source twice, and sqlite3 on the
    copy with PRAGMA integrity_check and the checkpoint.
It reports the best and median time of each, their ratios and each one's peak resident memory.
"""

import argparse
import os
import shutil
import sqlite3
import statistics
import sys
import tempfile
import time


def generate(path, size_mib, wal_mib):
    """Writes the database in a child process that ends without closing it."""
    child = os.fork()
    if child == 0:
        try:
            db = sqlite3.connect(path, isolation_level=None)
            db.execute("PRAGMA journal_mode=DELETE")
            db.execute("CREATE TABLE t(id INTEGER PRIMARY KEY, payload BLOB)")
            db.execute("CREATE INDEX t_len ON t(length(payload))")
            row = 4000

            def fill(mib):
                rows = mib * 1024 * 1024 // row
                db.execute("BEGIN")
                db.execute(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO t(payload) SELECT randomblob(?) FROM n", (rows, row))
                db.execute("COMMIT")

            fill(size_mib - wal_mib)
            db.execute("PRAGMA journal_mode=WAL")
            db.execute("PRAGMA wal_autocheckpoint=0")
            fill(wal_mib)
        finally:
            os._exit(0)  # no close: the -wal stays as it is
    os.waitpid(child, 0)


def run_measured(argv, output=os.devnull):
    """Runs one command with its standard output to `output`; returns its
    wall time and peak resident memory (KiB)."""
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        sink = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.dup2(sink, 1)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{' '.join(argv)} failed with status {status}")
    return elapsed, usage.ru_maxrss


def settle():
    """Lets earlier writes reach the disk, so neither side pays for the other's."""
    os.sync()
    time.sleep(0.5)


def ours(bench, master, parent, report):
    settle()
    seconds, peak = run_measured([bench, master, parent], report)
    with open(report) as f:
        phases = f.read().strip()
    return seconds, peak, phases


def plain(master, work):
    copy = os.path.join(work, "copy.sqlite")
    total, peak = 0.0, 0
    steps = [["cp", "--reflink=never", master, copy]]
    if os.path.exists(master + "-wal"):
        steps.append(["cp", "--reflink=never", master + "-wal", copy + "-wal"])
    for _ in range(2):
        steps.append(["openssl", "dgst", "-sha256", master])
        if os.path.exists(master + "-wal"):
            steps.append(["openssl", "dgst", "-sha256", master + "-wal"])
    steps.append(["sqlite3", copy, "PRAGMA integrity_check; PRAGMA wal_checkpoint(TRUNCATE); "
                  "PRAGMA journal_mode=DELETE;"])
    settle()
    for step in steps:
        seconds, rss = run_measured(step)
        total += seconds
        peak = max(peak, rss)
    for name in os.listdir(work):
        os.remove(os.path.join(work, name))
    return total, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="build folder with bench/snapshot_bench")
    parser.add_argument("--size-mib", type=int, default=512)
    parser.add_argument("--wal-mib", type=int, default=64)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default=None, help="where to generate (default: a temporary folder)")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "snapshot_bench")
    if not os.access(bench, os.X_OK):
        sys.exit(f"{bench} not found: configure with -DVXL_BUILD_BENCH=ON and build snapshot_bench")
    root = tempfile.mkdtemp(prefix="vxl-bench-", dir=args.dir)
    try:
        user = os.path.join(root, "user")
        parent = os.path.join(root, "parent")
        work = os.path.join(root, "plain")
        for d in (user, parent, work):
            os.mkdir(d)
        master = os.path.join(user, "data.sqlite")
        generate(master, args.size_mib, args.wal_mib)
        sizes = {name: os.path.getsize(os.path.join(user, name)) for name in sorted(os.listdir(user))}
        print("database:", ", ".join(f"{n} {s / 1048576:.1f} MiB" for n, s in sizes.items()))

        times_ours, times_plain, peak_ours, peak_plain = [], [], 0, 0
        for i in range(args.repeat):
            s, rss, phases = ours(bench, master, parent, os.path.join(root, "phases.txt"))
            times_ours.append(s)
            peak_ours = max(peak_ours, rss)
            p, prss = plain(master, work)
            times_plain.append(p)
            peak_plain = max(peak_plain, prss)
            print(f"run {i + 1}: snapshot {s:.3f} s ({phases}), plain pipeline {p:.3f} s")
        best_ours, best_plain = min(times_ours), min(times_plain)
        median_ours, median_plain = statistics.median(times_ours), statistics.median(times_plain)
        print(f"best: snapshot {best_ours:.3f} s, plain pipeline {best_plain:.3f} s, "
              f"ratio {best_ours / best_plain:.3f}")
        print(f"median: snapshot {median_ours:.3f} s, plain pipeline {median_plain:.3f} s, "
              f"ratio {median_ours / median_plain:.3f}")
        print(f"peak resident memory: snapshot {peak_ours / 1024:.1f} MiB, "
              f"plain pipeline (largest step) {peak_plain / 1024:.1f} MiB")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
