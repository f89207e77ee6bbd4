#!/usr/bin/env python3
"""The migration path of a large WAL inventory database against the sqlite3 shell.

Run by hand on Linux after building with -DVXL_BUILD_BENCH=ON:

    bench/lifecycle_bench.py --build build/bench [--size-mib 256] [--wal-mib 32] [--repeat 3]

It generates an inventory database of about SIZE MiB (the shipped baseline's
tables, stamped at the baseline) in WAL mode whose last WAL-MiB sit
uncheckpointed in its "-wal", and a two-revision history whose second
revision adds a column. Then it times, alternately and REPEAT times each, on
a fresh copy of the files:
  - lifecycle_bench: the verified backup (online backup, integrity check,
    revision and table digests of copy and database), the upgrade and the
    integrity check of the upgraded database;
  - the sqlite3 shell doing the comparable work: ".backup" into a new file,
    PRAGMA integrity_check of the copy, and an ordered full read of every
    table of both files.
It reports the best and median time of each and their ratios.
"""

import argparse
import os
import re
import shutil
import sqlite3
import statistics
import sys
import tempfile
import time

BASELINE = "d1342f175200"
HEAD = "e2b0c0ffee01"


def baseline_sql(repo):
    path = os.path.join(repo, "resources/core/database/alembic/versions/d1342f175200_desktop_v2_baseline.py")
    text = open(path, encoding="utf-8").read()
    return re.search(r'upgrade_sql_ComponentInventory = """(.*?)"""', text, re.S).group(1)


def generate(path, repo, size_mib, wal_mib):
    """Writes the database in a child process that ends without closing it."""
    child = os.fork()
    if child == 0:
        try:
            db = sqlite3.connect(path, isolation_level=None)
            db.execute("PRAGMA journal_mode=DELETE")
            db.executescript(baseline_sql(repo))
            db.execute("CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
                       "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num))")
            db.execute("INSERT INTO alembic_version VALUES (?)", (BASELINE,))
            row = 1000  # bytes of one catalog row and its inventory row, indexes included, about

            def fill(mib, first):
                rows = mib * 1024 * 1024 // row
                db.execute("BEGIN")
                db.execute(
                    "WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                    "INSERT INTO catalog_index SELECT randomblob(16), randomblob(16), 'shaft', "
                    "'Maker ' || (i % 97), 'Model ' || i, '2026-12-26 10:00:00' FROM n",
                    (first, first + rows))
                db.execute(
                    "INSERT INTO inventory_item SELECT randomblob(16), uid, rowid % 50, "
                    "'shelf ' || (rowid % 13), hex(randomblob(300)), NULL, '2026-12-26 10:00:00' "
                    "FROM catalog_index WHERE rowid > ?", (first - 1,))
                db.execute("COMMIT")
                return first + rows + 1

            nxt = fill(size_mib - wal_mib, 1)
            db.execute("PRAGMA journal_mode=WAL")
            db.execute("PRAGMA wal_autocheckpoint=0")
            fill(wal_mib, nxt)
        finally:
            os._exit(0)  # no close: the -wal stays as it is
    os.waitpid(child, 0)


def write_history(folder):
    versions = os.path.join(folder, "versions")
    os.makedirs(versions)
    open(os.path.join(folder, "env.py"), "w").write('"""Bench history."""\n')
    for rev, down, sql in ((BASELINE, None, "SELECT 1;"),
                           (HEAD, BASELINE, "ALTER TABLE inventory_item ADD COLUMN shelf_label VARCHAR;")):
        with open(os.path.join(versions, rev + "_step.py"), "w") as f:
            f.write(f'revision = "{rev}"\ndown_revision = {repr(down)}\n'
                    f'branch_labels = None\ndepends_on = None\nupgrade_sql_ComponentInventory = """{sql}"""\n')


def fresh_copy(master, folder):
    if os.path.exists(folder):
        shutil.rmtree(folder)
    os.mkdir(folder)
    for suffix in ("", "-wal"):
        if os.path.exists(master + suffix):
            shutil.copyfile(master + suffix, os.path.join(folder, "inventory.db" + suffix))
    return os.path.join(folder, "inventory.db")


def settle():
    os.sync()
    time.sleep(0.5)


def ordered_reads(db):
    conn = sqlite3.connect(f"file:{db}?mode=ro", uri=True)
    tables = [r[0] for r in conn.execute(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name")]
    sql = []
    for t in tables:
        n = len(conn.execute(f'PRAGMA table_info("{t}")').fetchall())
        sql.append(f'SELECT * FROM "{t}" ORDER BY {", ".join(str(i) for i in range(1, n + 1))};')
    conn.close()
    return " ".join(sql)


def timed(argv, stdout=None):
    import subprocess
    start = time.perf_counter()
    subprocess.run(argv, check=True, stdout=stdout if stdout is not None else subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default="build/bench")
    parser.add_argument("--size-mib", type=int, default=256)
    parser.add_argument("--wal-mib", type=int, default=32)
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(args.build, "bench", "lifecycle_bench")
    if not os.access(bench, os.X_OK):
        sys.exit(f"{bench} not found: configure with -DVXL_BUILD_BENCH=ON and build lifecycle_bench")
    root = tempfile.mkdtemp(prefix="vxl-bench-", dir=args.dir)
    try:
        master = os.path.join(root, "master", "inventory.db")
        os.mkdir(os.path.dirname(master))
        generate(master, repo, args.size_mib, args.wal_mib)
        history = os.path.join(root, "history")
        write_history(history)
        sizes = {n: os.path.getsize(os.path.join(os.path.dirname(master), n))
                 for n in sorted(os.listdir(os.path.dirname(master)))}
        print("database:", ", ".join(f"{n} {s / 1048576:.1f} MiB" for n, s in sizes.items()))

        ours, shell, shell_ic = [], [], []
        for i in range(args.repeat):
            db = fresh_copy(master, os.path.join(root, "ours"))
            settle()
            report = os.path.join(root, "report.txt")
            with open(report, "w") as out:
                s = timed([bench, db, history, BASELINE], out)
            phases = open(report).read().strip()
            # The wall time without the bench's own extra digest pass.
            extra = float(phases.rsplit("one digest pass ", 1)[1].rstrip(")"))
            s -= extra
            ours.append(s)

            db = fresh_copy(master, os.path.join(root, "shell"))
            reads = ordered_reads(db)
            settle()
            copy = db + ".backup"
            p = timed(["sqlite3", db, f".backup '{copy}'"])
            p += timed(["sqlite3", copy, "PRAGMA integrity_check;"])
            read_copy = timed(["sqlite3", copy, reads])
            p += read_copy
            p += timed(["sqlite3", db, reads])
            shell.append(p)
            # The shell with the lifecycle's one further step: the integrity
            # check of the (here not upgraded) database itself.
            shell_ic.append(p + timed(["sqlite3", db, "PRAGMA integrity_check;"]))
            print(f"run {i + 1}: lifecycle {s:.3f} s ({phases}), sqlite3 shell {p:.3f} s "
                  f"(one ordered read {read_copy:.3f}), with the database's integrity check {shell_ic[-1]:.3f} s")
        print(f"best: lifecycle {min(ours):.3f} s, sqlite3 shell {min(shell):.3f} s, "
              f"ratio {min(ours) / min(shell):.3f}")
        print(f"median: lifecycle {statistics.median(ours):.3f} s, sqlite3 shell "
              f"{statistics.median(shell):.3f} s, ratio {statistics.median(ours) / statistics.median(shell):.3f}")
        print(f"best against the shell with the database's integrity check too: "
              f"{min(shell_ic):.3f} s, ratio {min(ours) / min(shell_ic):.3f}")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
