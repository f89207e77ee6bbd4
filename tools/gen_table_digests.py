#!/usr/bin/env python3
"""Table digests of SQLite files, as the verified backup compares them.

Each table of the main database (SQLite's internal "sqlite_" tables
excepted; "_" is no wildcard here) maps to the SHA-256 of its rows read in
column order, ordered by every column in turn, each row fed to the hash as
the UTF-8 of repr() of its tuple.

  gen_table_digests.py --fixture OUT.json SQL   builds a database from SQL in
                                                a temporary folder and writes
                                                its digests to OUT.json
  gen_table_digests.py --db FILE                prints FILE's digests as JSON
"""

import hashlib
import json
import os
import sqlite3
import sys
import tempfile

from json_fixtures import require_python, write_fixture

require_python()


def table_digests(conn):
    names = [row[0] for row in conn.execute(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "ORDER BY name")]
    digests = {}
    for name in names:
        quoted = '"' + name.replace('"', '""') + '"'
        columns = len(conn.execute("PRAGMA table_info(%s)" % quoted).fetchall())
        order = ", ".join(str(i) for i in range(1, columns + 1))
        h = hashlib.sha256()
        for row in conn.execute("SELECT * FROM %s ORDER BY %s" % (quoted, order)):
            h.update(repr(tuple(row)).encode("utf-8"))
        digests[name] = h.hexdigest()
    return digests


def digests_of(path):
    conn = sqlite3.connect(path)
    try:
        return table_digests(conn)
    finally:
        conn.close()


def main(argv):
    if len(argv) == 3 and argv[1] == "--db":
        print(json.dumps(digests_of(argv[2]), sort_keys=True))
        return
    if len(argv) == 4 and argv[1] == "--fixture":
        out, sql_path = argv[2], argv[3]
        with open(sql_path, encoding="utf-8") as f:
            sql = f.read()
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "rows.db")
            conn = sqlite3.connect(path)
            conn.executescript(sql)
            conn.close()
            digests = digests_of(path)
        document = {
            "command": "python3.11 tools/gen_table_digests.py --fixture "
                       "tests/core/database/tools/fixtures/table_digests.json "
                       "tests/core/database/tools/fixtures/digest_rows.sql",
            "sqlite": sqlite3.sqlite_version,
            "digests": digests,
        }
        write_fixture(document, path=out, indent=2, sort_keys=True)
        return
    sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
