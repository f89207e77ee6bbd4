#!/usr/bin/env python3
"""Expected values of the data-service layer, from a Python 3.11 model.

  gen_data_services_fixtures.py OUT.json   writes the fixture
  gen_data_services_fixtures.py -          prints it

Sections:
  pages       (total + per_page - 1) // per_page, or the error
  call_args   the args= and kwargs= texts of a logged call: repr() of the
              tuple and dict of shortened reprs (120 code points, 117 + "...")
  type_reprs  repr(type(v)) of values of each kind
  filters     rows matched by filter mappings over the rows 'a', 'B', None
              and '' of widget.name (the SQL each condition stands for, run
              by sqlite3), or the refusal text
Values that JSON cannot hold are written {"tuple": [...]} and {"set": [...]}.
"""

import sqlite3

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_data_services_fixtures.py tests/core/database/data_services/fixtures/data_services_cases.json"


def decode(v):
    if isinstance(v, dict):
        if "tuple" in v:
            return tuple(decode(x) for x in v["tuple"])
        if "set" in v:
            return set(decode(x) for x in v["set"])
    if isinstance(v, list):
        return [decode(x) for x in v]
    return v


def shorten(x):
    s = repr(x)
    return s if len(s) <= 120 else s[:117] + "..."


def pages():
    out = []
    for total, per_page in [(0, 10), (1, 10), (10, 10), (11, 10), (25, 10), (0, 1), (-15, 10), (10, -3), (7, 0)]:
        try:
            out.append({"total": total, "per_page": per_page, "pages": (total + per_page - 1) // per_page})
        except ZeroDivisionError as e:
            out.append({"total": total, "per_page": per_page, "error": "ZeroDivisionError", "message": str(e)})
    return out


def call_args():
    cases = [
        {"args": [], "kwargs": []},
        {"args": [7], "kwargs": []},
        {"args": ["abc"], "kwargs": []},
        {"args": ["it's"], "kwargs": [["name", "say \"hi\""]]},
        {"args": [None, True, 1.5, [1, "x"]], "kwargs": [["limit", 10], ["offset", None]]},
        {"args": ["x" * 118], "kwargs": []},   # repr of 120 characters
        {"args": ["x" * 119], "kwargs": []},   # 121
        {"args": ["\u00e9" * 130], "kwargs": [["k", "\u00e9" * 117]]},
        {"args": [list(range(60))], "kwargs": [["b", 2], ["a", 1]]},
    ]
    for c in cases:
        args = tuple(decode(a) for a in c["args"])
        kwargs = {k: decode(v) for k, v in c["kwargs"]}
        c["repr_lengths"] = [len(repr(a)) for a in args]
        c["args_text"] = repr(tuple(shorten(a) for a in args))
        c["kwargs_text"] = repr({k: shorten(v) for k, v in kwargs.items()})
    return cases


def type_reprs():
    values = {"set": set(), "frozenset": frozenset(), "str": "", "int": 1, "bool": True, "float": 1.5,
              "NoneType": None, "bytes": b"", "dict": {}}
    return {name: repr(type(v)) for name, v in values.items()}


OPS = {"eq": "=", "ne": "!=", "gt": ">", "gte": ">=", "lt": "<", "lte": "<="}


class Refused(Exception):
    pass


def condition(key, value, params):
    cls = "Widget"
    field = key
    if "." in key:
        cls, field = key.split(".", 1)
        if cls != "Widget":
            raise Refused("Unknown model in filter: " + cls)
    op = "eq"
    if "__" in field:
        field, op = field.split("__", 1)
    if field not in ("id", "name"):
        raise Refused("Unknown column: Widget." + field)
    col = field
    if op == "eq":
        if value is None:
            return col + " IS NULL"
        if isinstance(value, (list, tuple)):
            if not value:
                return "1 != 1"
            params.extend(value)
            return col + " IN (" + ", ".join("?" * len(value)) + ")"
    if op == "ne" and value is None:
        return col + " IS NOT NULL"
    if op in OPS:
        params.append(value)
        return col + " " + OPS[op] + " ?"
    if op == "like":
        params.append(value)
        return col + " LIKE ?"
    if op == "ilike":
        params.append(value)
        return "lower(" + col + ") LIKE lower(?)"
    if op == "in":
        if not isinstance(value, (list, tuple)):
            raise Refused("'in' operator requires list/tuple value, got " + repr(type(value)))
        if not value:
            return "1 != 1"
        params.extend(value)
        return col + " IN (" + ", ".join("?" * len(value)) + ")"
    raise Refused("Unknown operator: " + op)


def filters():
    db = sqlite3.connect(":memory:")
    db.execute("CREATE TABLE widget (id INTEGER PRIMARY KEY, name VARCHAR)")
    db.executemany("INSERT INTO widget VALUES (?, ?)", [(1, "a"), (2, "B"), (3, None), (4, "")])
    cases = [
        [["name", "a"]], [["name", "A"]], [["name", None]], [["name", ["a", "B"]]], [["name", []]],
        [["name", ""]], [["nope", ""]], [["Nope.x__zz", ""]],
        [["name__ne", "a"]], [["name__ne", None]], [["name__gt", "B"]], [["name__gte", "B"]],
        [["name__lt", "a"]], [["name__lte", "a"]], [["name__gt", None]],
        [["name__like", "a%"]], [["name__like", "b"]], [["name__ilike", "b"]], [["name__ilike", "%"]],
        [["name__in", ["a", ""]]], [["name__in", {"tuple": ["B"]}]], [["name__in", []]],
        [["Widget.name", "a"]], [["id__gte", 2], ["name__ne", "B"]],
        [["name__in", {"set": ["a"]}]], [["name__in", "a"]], [["name__in", None]], [["name__in", 3]],
        [["Gadget.name", "a"]], [["Widget.name.x", "a"]], [["nope", "a"]], [["name__", "a"]],
        [["name__eq__x", "a"]], [["name__EQ", "a"]], [["id__gte", 2], ["nope__zz", 1]],
    ]
    out = []
    for spec in cases:
        entry = {"spec": spec}
        params, where = [], []
        try:
            for key, v in spec:
                value = decode(v)
                if value == "":
                    continue
                where.append(condition(key, value, params))
            sql = "SELECT id FROM widget" + (" WHERE " + " AND ".join(where) if where else "") + " ORDER BY id"
            entry["ids"] = [r[0] for r in db.execute(sql, params)]
        except Refused as e:
            entry["error"] = str(e)
        out.append(entry)
    return out


def main():
    path = output_path(__doc__)
    doc = {"command": COMMAND, "pages": pages(), "call_args": call_args(), "type_reprs": type_reprs(),
           "filters": filters()}
    write_fixture(doc, path=path, ensure_ascii=False, sort_keys=True)


if __name__ == "__main__":
    main()
