#!/usr/bin/env python3
"""The whole eligibility check over three 256 MiB databases against the plain
pipeline, and describe-target from start to exit.

Run by hand on Linux after building with -DVXL_BUILD_BENCH=ON:

    cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVXL_BUILD_BENCH=ON
    ninja -C build/bench
    bench/check_bench.py --build build/bench [--size-mib 256] [--wal-mib 32] [--repeat 3]
                         [--describe-runs 50] [--dir FOLDER]

It generates a per-user data folder holding ComponentCatalog.db,
ComponentInventory.db and ArrowInventory.db of about SIZE MiB each, made from
the schemas the shipped migration histories declare and stamped with their head
revision (so each classifies as current), padded with rows in one table;
the last WAL-MiB of ArrowInventory.db's pages sit uncheckpointed in its "-wal"
(the writer ends without closing, as a crash would leave it; the -wal is larger,
as it holds a page once for each commit that changed it). The folder also holds the
application's lock file. Then it times, alternately and REPEAT times each:
  - check_bench: assess_eligibility with an injected user and settings naming
    the three databases (discovery, lock, capture, normalisation and
    classification of each, clean-up); it must find the user eligible, leave
    no snapshot folder and leave the user's files as they were;
  - the plain pipeline of bench/snapshot_bench.py over the same three
    databases: cp --reflink=never of the files, openssl dgst -sha256 of each
    source twice, sqlite3 on the copy with PRAGMA integrity_check and the
    checkpoint.
Both sides run SQLite's integrity check over every copy, which dominates and
grows with rows and indexes (the catalog's padded table has four indexes).
It reports the best and median time of each, their ratios and each one's peak
resident memory, then runs `vxl-install-preflight describe-target` DESCRIBE-RUNS
times (with hyperfine when it is installed, else in a loop timed with a
monotonic clock) and reports its start-to-exit time and peak resident memory.
"""

import argparse
import json
import os
import runpy
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from snapshot_bench import plain, run_measured, settle  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORE_VERSIONS = os.path.join(ROOT, "resources", "core", "database", "alembic", "versions")
CATALOG_VERSIONS = os.path.join(ROOT, "resources", "vxl_shared", "component_catalog",
                                "migrations", "versions")

WAL_FAMILY = "ArrowInventory"

# Per family: the statement that inserts ?1 rows into the padded table, their
# text columns carrying ?2 characters each, and that length: short indexed
# names in the catalog, model names in the inventory, notes on arrow sets.
PADDING = {
    "ComponentCatalog": (
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO manufacturer(name, normalized_name, deleted_at, updated_at, uid) "
        "SELECT 'Maker ' || h, lower('maker ' || h), NULL, '2026-11-02 09:00:00.000000', "
        "randomblob(16) FROM (SELECT hex(randomblob(?2 / 2)) AS h FROM n)", 40),
    "ComponentInventory": (
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO catalog_index(uid, catalog_uid, component_type, manufacturer, model, "
        "updated_at) SELECT randomblob(16), randomblob(16), 'shaft', 'Maker', "
        "hex(randomblob(?2 / 2)), '2026-11-02 09:00:00.000000' FROM n", 64),
    "ArrowInventory": (
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?1) "
        "INSERT INTO arrow_set(uid, name, notes, deleted_at, updated_at) "
        "SELECT randomblob(16), 'Set ' || i, hex(randomblob(?2 / 2)), NULL, "
        "'2026-11-02 09:00:00.000000' FROM n", 600),
}


def histories():
    """Each family's schema script and head revision, read from the shipped histories."""
    out = {}
    for folder, families in ((CATALOG_VERSIONS, {"ComponentCatalog": "upgrade_sql"}),
                             (CORE_VERSIONS, {"ComponentInventory": "upgrade_sql_ComponentInventory",
                                              "ArrowInventory": "upgrade_sql_ArrowInventory"})):
        scripts = [runpy.run_path(os.path.join(folder, n))
                   for n in sorted(os.listdir(folder)) if n.endswith(".py")]
        revised = {s["down_revision"] for s in scripts if s.get("down_revision")}
        heads = [s for s in scripts if s["revision"] not in revised]
        if len(heads) != 1:
            sys.exit(f"{folder}: expected one head, found {len(heads)}")
        chain, by_revision = [], {s["revision"]: s for s in scripts}
        script = heads[0]
        while script is not None:
            chain.append(script)
            script = by_revision.get(script.get("down_revision"))
        for family, name in families.items():
            sql = "\n".join(s[name] for s in reversed(chain) if name in s)
            out[family] = (sql, heads[0]["revision"])
    return out


def generate(path, sql, head, padding, row, size_mib, wal_mib):
    """Writes one database in a child process; with wal_mib, the child ends
    without closing so that the last rows stay in the -wal."""
    child = os.fork()
    if child == 0:
        try:
            db = sqlite3.connect(path, isolation_level=None)
            db.execute("PRAGMA journal_mode=DELETE")
            db.executescript(sql)
            db.execute("CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
                       "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num))")
            db.execute("INSERT INTO alembic_version VALUES (?)", (head,))

            def size():
                return db.execute("PRAGMA page_count").fetchone()[0] * \
                    db.execute("PRAGMA page_size").fetchone()[0]

            def fill(target):
                # Batches sized from the growth measured so far, so the file
                # ends within about a hundred rows of the target.
                rows, per_row = 100, None
                while size() < target:
                    before = size()
                    if per_row:
                        rows = max(100, min(20000, int((target - before) / per_row)))
                    db.execute("BEGIN")
                    db.execute(padding, (rows, row))
                    db.execute("COMMIT")
                    per_row = max(1.0, (size() - before) / rows)

            fill((size_mib - wal_mib) * 1048576)
            if wal_mib:
                db.execute("PRAGMA journal_mode=WAL")
                db.execute("PRAGMA wal_autocheckpoint=0")
                fill(size_mib * 1048576)
            else:
                db.close()
        finally:
            os._exit(0)  # with WAL, no close: the -wal stays as it is
    _, status = os.waitpid(child, 0)
    if status != 0:
        sys.exit(f"generating {path} failed")


def state_of(folder):
    """Each file's size and modification time."""
    return {n: (st.st_size, st.st_mtime_ns)
            for n in sorted(os.listdir(folder)) for st in [os.stat(os.path.join(folder, n))]}


def run_check(bench, data_dir, parent, profile, output):
    """One check: its wall time, peak resident memory (KiB), the time it
    measured in process and the result document."""
    before = state_of(data_dir)
    settle()
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        sink = os.open(output, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.dup2(sink, 1)
        try:
            os.execv(bench, [bench, data_dir, parent, profile])
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    with open(output) as f:
        first, document = f.readline(), f.read()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"check_bench ended with {code} (not eligible):\n{first}{document}")
    if os.listdir(parent):
        sys.exit(f"the check left {os.listdir(parent)} in {parent}")
    if state_of(data_dir) != before:
        sys.exit(f"the check changed the user's files: {before} -> {state_of(data_dir)}")
    return elapsed, usage.ru_maxrss, float(first.split()[1]), json.loads(document)


def peak_of(argv):
    """Runs argv once and returns its peak resident memory (KiB)."""
    return run_measured(argv)[1]


def describe_target(program, runs, root):
    argv = [program, "describe-target"]
    peak = peak_of(argv)
    if shutil.which("hyperfine"):
        export = os.path.join(root, "hyperfine.json")
        subprocess.run(["hyperfine", "--style", "none", "-N", "--warmup", "5", "--runs", str(runs),
                        "--export-json", export, " ".join(argv)],
                       check=True, stdout=subprocess.DEVNULL)
        with open(export) as f:
            times = json.load(f)["results"][0]["times"]
        how = "hyperfine"
    else:
        times = []
        for _ in range(5):
            run_measured(argv)
        for _ in range(runs):
            times.append(run_measured(argv)[0])
        how = "loop"
    return times, peak, how


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench",
                        help="build folder with bench/check_bench and src/vxl-install-preflight")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--wal-mib", type=int, default=32)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--describe-runs", type=int, default=50)
    parser.add_argument("--dir", default=None, help="where to generate (default: a temporary folder)")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "check_bench")
    program = os.path.join(args.build, "src", "vxl-install-preflight")
    for p in (bench, program):
        if not os.access(p, os.X_OK):
            sys.exit(f"{p} not found: configure with -DVXL_BUILD_BENCH=ON and build "
                     "check_bench and vxl-install-preflight")
    root = tempfile.mkdtemp(prefix="vxl-check-bench-", dir=args.dir)
    try:
        profile = os.path.join(root, "profile")
        data_dir = os.path.join(profile, "AppData", "Local", "Vexlo")
        parent = os.path.join(root, "parent")
        work = os.path.join(root, "plain")
        for d in (data_dir, parent, work):
            os.makedirs(d)
        os.chmod(parent, 0o700)
        started = time.perf_counter()
        masters = []
        for family, (sql, head) in histories().items():
            master = os.path.join(data_dir, family + ".db")
            generate(master, sql, head, *PADDING[family], args.size_mib,
                     args.wal_mib if family == WAL_FAMILY else 0)
            masters.append(master)
        open(os.path.join(data_dir, "vexlo.lock"), "wb").close()
        sizes = {n: os.path.getsize(os.path.join(data_dir, n)) for n in sorted(os.listdir(data_dir))}
        print(f"generated in {time.perf_counter() - started:.1f} s:",
              ", ".join(f"{n} {s / 1048576:.1f} MiB" for n, s in sizes.items()))

        times_check, times_plain, peak_check, peak_plain = [], [], 0, 0
        for i in range(args.repeat):
            seconds, rss, inside, document = run_check(bench, data_dir, parent, profile,
                                                       os.path.join(root, "result.txt"))
            peak_check = max(peak_check, rss)
            if i == 0:
                print("result:", document["status"], "-",
                      ", ".join(f"{f['family']} {f['role']} {f['code']}" for f in document["findings"]))
            times_check.append(seconds)
            total, prss = 0.0, 0
            for master in masters:
                p, r = plain(master, work)
                total += p
                prss = max(prss, r)
            times_plain.append(total)
            peak_plain = max(peak_plain, prss)
            print(f"run {i + 1}: check {seconds:.3f} s (in process {inside:.3f} s), "
                  f"plain pipeline {total:.3f} s")
        best_check, best_plain = min(times_check), min(times_plain)
        median_check, median_plain = statistics.median(times_check), statistics.median(times_plain)
        print(f"best: check {best_check:.3f} s, plain pipeline {best_plain:.3f} s, "
              f"ratio {best_check / best_plain:.3f}")
        print(f"median: check {median_check:.3f} s, plain pipeline {median_plain:.3f} s, "
              f"ratio {median_check / median_plain:.3f}")
        print(f"peak resident memory: check {peak_check / 1024:.1f} MiB, "
              f"plain pipeline (largest step) {peak_plain / 1024:.1f} MiB")

        times, peak, how = describe_target(program, args.describe_runs, root)
        print(f"describe-target ({how}, {len(times)} runs): mean {statistics.mean(times) * 1000:.2f} ms, "
              f"median {statistics.median(times) * 1000:.2f} ms, min {min(times) * 1000:.2f} ms, "
              f"max {max(times) * 1000:.2f} ms; peak resident memory {peak / 1024:.1f} MiB")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
