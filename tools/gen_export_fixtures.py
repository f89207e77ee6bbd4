#!/usr/bin/env python3
"""Expected bytes of the CSV and JSON exports, from Python 3.11's csv and json.

  gen_export_fixtures.py OUT.json        writes the fixture
  gen_export_fixtures.py --live IN.json  recomputes the outputs of the cases
                                         in IN.json and prints them

Each case holds `rows` (a list of rows, each a list of [key, value] pairs)
and the expected `csv` (the text csv.DictWriter writes with its defaults to
a UTF-8 file opened with newline="") and `json` (what json.dump(rows, f,
indent=2, ensure_ascii=False) writes to a UTF-8 file, without newline
translation), or the error `csv_error` / `json_error` as "Type: message".
Values JSON cannot hold are tagged: {"nan": 1}, {"inf": -1}, {"bytes":
"<hex>"}, {"dict": [[k, v], ...]}, {"list": [...]}, {"tuple": [...]},
{"utc": [y, m, d, H, M, S]}, {"time": [H, M, S]}, {"uuid": "<text>"},
{"decimal": "<text>"}. A failed export also gives what the file holds after
the error (`csv_partial`, `json_partial`): a text the file cannot encode (a
lone surrogate) ends it before the write that carried it.
"""

import base64
import csv
import datetime
import decimal
import json
import os
import sys
import tempfile
import uuid

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_export_fixtures.py tests/core/database/tools/fixtures/export_cases.json"


def decode(v):
    if isinstance(v, dict):
        if "nan" in v:
            return float("nan")
        if "inf" in v:
            return float("inf") * v["inf"]
        if "bytes" in v:
            return bytes.fromhex(v["bytes"])
        if "dict" in v:
            return {decode(k): decode(x) for k, x in v["dict"]}
        if "list" in v:
            return [decode(x) for x in v["list"]]
        if "tuple" in v:
            return tuple(decode(x) for x in v["tuple"])
        if "time" in v:
            return datetime.time(*v["time"])
        if "utc" in v:
            return datetime.datetime(*v["utc"], tzinfo=datetime.timezone.utc)
        if "uuid" in v:
            return uuid.UUID(v["uuid"])
        if "decimal" in v:
            return decimal.Decimal(v["decimal"])
    return v


def to_jsonable(obj):
    # The shared fallback, for the kinds the cases use.
    if isinstance(obj, datetime.datetime):
        return obj.isoformat()
    if isinstance(obj, bytes):
        return base64.b64encode(obj).decode("ascii")
    if isinstance(obj, uuid.UUID):
        return str(obj)
    raise TypeError(f"Object of type {type(obj).__name__} is not JSON serializable")


def json_safe(v):
    if isinstance(v, (dict, list)):
        return json.dumps(v)
    return v


def read_back(path):
    with open(path, encoding="utf-8", newline="") as f:
        return f.read()


def outputs(case):
    rows = [{k: decode(v) for k, v in row} for row in case["rows"]]
    out = {}
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "rows.csv")
        try:
            with open(path, "w", newline="", encoding="utf-8") as f:
                writer = csv.DictWriter(f, fieldnames=list(rows[0].keys()))
                writer.writeheader()
                safe = [{k: json_safe(v) for k, v in r.items()} for r in rows]
                writer.writerows(safe)
            out["csv"] = read_back(path)
        except Exception as e:  # noqa: BLE001
            out["csv_error"] = f"{type(e).__name__}: {e}"
            out["csv_partial"] = read_back(path)
        path = os.path.join(folder, "rows.json")
        try:
            with open(path, "w", newline="\n", encoding="utf-8") as f:
                json.dump(rows, f, indent=2, ensure_ascii=False, default=to_jsonable)
            out["json"] = read_back(path)
        except Exception as e:  # noqa: BLE001
            out["json_error"] = f"{type(e).__name__}: {e}"
            out["json_partial"] = read_back(path)
    return out


def T(*items):
    return {"tuple": list(items)}


CASES = [
    ("quoting", [[["id", 1], ["text", "a,b"]], [["id", 2], ["text", 'say "hi"']], [["id", 3], ["text", "line\nbreak"]],
                 [["id", 4], ["text", "cr\rx"]], [["id", 5], ["text", " lead"]], [["id", 6], ["text", ""]]]),
    ("scalars", [[["b", True], ["f", 1e16], ["g", 0.1], ["h", -0.0], ["i", 10**20], ["n", None], ["s", "x"]],
                 [["b", False], ["f", 1e-05], ["g", 2.5], ["h", 3.0], ["i", -7], ["n", None], ["s", "y"]]]),
    ("special_floats", [[["x", {"nan": 1}], ["y", {"inf": 1}], ["z", {"inf": -1}]]]),
    ("nested", [[["m", {"dict": [["é", "ü"], ["k", {"list": [1, 2.5, None, True, {"nan": 1}]}]]}],
                 ["l", {"list": ["\U0001F600", "\x7f", "tab\t", T(1, 2)]}]]]),
    ("empty_row", [[]]),
    ("sole_empty_field", [[["only", ""]], [["only", None]], [["only", "v"]]]),
    ("non_ascii", [[["name", "Ærø — ☃"], ["emoji", "\U0001F3F9"], ["ctl", "\x01\x1f"]]]),
    ("reordered", [[["id", 1], ["name", "a"]], [["name", "b"], ["id", 2]]]),
    ("utc_and_bytes", [[["when", {"utc": [2024, 1, 2, 3, 4, 5]}], ["raw", {"bytes": "6162"}]]]),
    ("date_in_mapping", [[["m", {"dict": [["when", {"utc": [2024, 1, 2, 3, 4, 5]}]]}]]]),
    ("time_refused", [[["a", 1], ["t", {"list": [2, {"time": [1, 2, 3]}]}]]]),
    ("quote_in_key", [[['a"b', 1], ["c,d", 2]]]),
    ("surrogate_in_value", [[["id", 1], ["s", "ok"]], [["id", 2], ["s", "a\udc80b"]], [["id", 3], ["s", "c"]]]),
    ("surrogate_run_quoted", [[["n", 1], ["s", 'x,"\udc80\udc81']]]),
    ("surrogate_after_wide", [[["s", "\U0001F600\u00e9\t\udc80"]]]),
    ("surrogate_in_key", [[["k\udc80", 1]]]),
    ("refusal_before_surrogate", [[["a", "\udc80"]], [["a", {"list": [{"time": [1, 2, 3]}]}]]]),
    ("unconvertible_in_row_order", [[["p", 1], ["q", 2]],
                                    [["q", {"list": [{"uuid": "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b"}]}],
                                     ["p", {"list": [{"decimal": "1.5"}]}]]]),
]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--live":
        with open(sys.argv[2], encoding="utf-8") as f:
            doc = json.load(f)
        print(json.dumps({c["name"]: outputs(c) for c in doc["cases"]}, ensure_ascii=True))
        return
    path = output_path(__doc__)
    cases = []
    for name, rows in CASES:
        case = {"name": name, "rows": rows}
        case.update(outputs(case))
        cases.append(case)
    write_fixture({"command": COMMAND, "cases": cases}, path=path)


if __name__ == "__main__":
    main()
