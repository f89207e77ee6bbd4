#!/usr/bin/env python3
"""The whole eligibility check over three large databases, against the plain pipeline.

Run by hand on Linux after building with -DVXL_BUILD_BENCH=ON:

    bench/assessment_bench.py --build build/bench [--size-mib 256] [--repeat 3] [--starts 20]

It generates, for each of the three families, a database of about SIZE MiB at
the family's head revision (the baseline SQL of the shipped history, stamped,
plus a payload table), in a data folder as the desktop application keeps it,
then times, alternately and REPEAT times each:
  - assessment_bench: the whole check (target identity, settings, discovery,
    lock, capture, normalisation and classification of the three masters,
    folder removal, the re-read at the end), with only the user and the
    settings replaced;
  - the plain pipeline of bench/snapshot_bench.py for each of the three files:
    cp --reflink=never, openssl dgst -sha256 of the source twice, and sqlite3
    on the copy with PRAGMA integrity_check and the journal mode.
Last it times `vxl-install-preflight describe-target` from start to exit,
STARTS times, and reports the best and the median.
"""

import argparse
import ast
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

FAMILIES = ("ComponentCatalog", "ComponentInventory", "ArrowInventory")
HISTORIES = {
    "ComponentCatalog": ("vxl_shared", "component_catalog", "migrations"),
    "ComponentInventory": ("core", "database", "alembic"),
    "ArrowInventory": ("core", "database", "alembic"),
}


def baseline(resources, family):
    """The baseline's SQL and the head revision (each history has one revision)."""
    versions = os.path.join(resources, *HISTORIES[family], "versions")
    (script,) = [n for n in os.listdir(versions) if n.endswith(".py")]
    values = {}
    for node in ast.parse(open(os.path.join(versions, script), encoding="utf-8").read()).body:
        if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name):
            try:
                values[node.targets[0].id] = ast.literal_eval(node.value)
            except ValueError:
                pass
    sql = values.get("upgrade_sql_" + family, values.get("upgrade_sql"))
    return sql, values["revision"]


def generate(path, resources, family, size_mib):
    sql, head = baseline(resources, family)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("PRAGMA journal_mode=DELETE")
    db.executescript(sql)
    db.execute("CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
               "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num))")
    db.execute("INSERT INTO alembic_version VALUES (?)", (head,))
    db.execute("CREATE TABLE bench_payload(id INTEGER PRIMARY KEY, payload BLOB)")
    row = 4000
    db.execute("BEGIN")
    db.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
               "INSERT INTO bench_payload(payload) SELECT randomblob(?) FROM n",
               (size_mib * 1024 * 1024 // row, row))
    db.execute("COMMIT")
    db.close()


def run_measured(argv, ok=(0,)):
    start = time.perf_counter()
    pid = os.fork()
    if pid == 0:
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        try:
            os.execvp(argv[0], argv)
        finally:
            os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) not in ok:
        sys.exit(f"{' '.join(argv)} failed with status {status}")
    return elapsed, usage.ru_maxrss


def plain(masters, work):
    total, peak = 0.0, 0
    for master in masters:
        copy = os.path.join(work, "copy.sqlite")
        steps = [["cp", "--reflink=never", master, copy]]
        steps += [["openssl", "dgst", "-sha256", master]] * 2
        steps.append(["sqlite3", copy, "PRAGMA integrity_check; PRAGMA journal_mode=DELETE;"])
        for step in steps:
            seconds, rss = run_measured(step)
            total += seconds
            peak = max(peak, rss)
        for name in os.listdir(work):
            os.remove(os.path.join(work, name))
    return total, peak


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench", help="build folder with bench/assessment_bench")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--starts", type=int, default=20, help="runs of describe-target")
    parser.add_argument("--dir", default=None, help="where to generate (default: a temporary folder)")
    args = parser.parse_args()

    bench = os.path.join(args.build, "bench", "assessment_bench")
    program = os.path.join(args.build, "src", "vxl-install-preflight")
    resources = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    for path in (bench, program):
        if not os.access(path, os.X_OK):
            sys.exit(f"{path} not found: configure with -DVXL_BUILD_BENCH=ON and build")
    root = tempfile.mkdtemp(prefix="vxl-bench-", dir=args.dir)
    try:
        # The check reads the packaged histories beside its executable.
        binary = os.path.join(root, "bin")
        shutil.copytree(resources, binary)
        shutil.copy2(bench, binary)
        bench = os.path.join(binary, "assessment_bench")
        data = os.path.join(root, "profile", "data")
        parent = os.path.join(root, "profile", "temp")
        work = os.path.join(root, "plain")
        for d in (data, parent, work):
            os.makedirs(d)
        masters = [os.path.join(data, family + ".db") for family in FAMILIES]
        for family, master in zip(FAMILIES, masters):
            generate(master, resources, family, args.size_mib)
        print("databases:", ", ".join(f"{os.path.basename(m)} {os.path.getsize(m) / 1048576:.1f} MiB"
                                      for m in masters))
        outcome = subprocess.run([bench, data, parent], capture_output=True, text=True)
        print("outcome:", outcome.stdout.strip() or outcome.stderr.strip())
        if outcome.returncode != 0:
            sys.exit("the check did not find the databases eligible")

        best_ours, best_plain, peak_ours, peak_plain = None, None, 0, 0
        for i in range(args.repeat):
            s, rss = run_measured([bench, data, parent])
            best_ours = s if best_ours is None else min(best_ours, s)
            peak_ours = max(peak_ours, rss)
            p, prss = plain(masters, work)
            best_plain = p if best_plain is None else min(best_plain, p)
            peak_plain = max(peak_plain, prss)
            print(f"run {i + 1}: whole check {s:.3f} s, plain pipeline {p:.3f} s")
        print(f"best: whole check {best_ours:.3f} s, plain pipeline {best_plain:.3f} s, "
              f"ratio {best_ours / best_plain:.3f}")
        print(f"peak resident memory: whole check {peak_ours / 1024:.1f} MiB, "
              f"plain pipeline (largest step) {peak_plain / 1024:.1f} MiB")

        starts = [run_measured([program, "describe-target"])[0] for _ in range(args.starts)]
        print(f"describe-target, start to exit: best {min(starts) * 1000:.1f} ms, "
              f"median {statistics.median(starts) * 1000:.1f} ms over {len(starts)} runs")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
