#!/usr/bin/env python3
"""Writes the expected text forms, equalities, hashes and orderings of the
dynamic value, as Python 3.11 gives them, to tests/core/utils/fixtures/.

Every value is described as JSON that the C++ tests build the same value
from:
  ["none"] ["bool", b] ["int", "digits"] ["float", "bits as 16 hex digits"]
  ["str", text] ["bytes", "hex"] ["list", [..]] ["tuple", [..]]
  ["dict", [[k, v], ..]] ["mappingproxy", [[k, v], ..]] ["set", [..]]
  ["frozenset", [..]] ["date", y, m, d] ["datetime", y, m, d, H, M, S, us, offset]
  ["time", H, M, S, us, offset] ["uuid", "hex"] ["decimal", text]
  ["enum", type, member]
offset is null or seconds east of UTC. Dict entries and set elements are
inserted in the order given; a set's elements are listed in the order in which
Python iterates them, so that both print alike (string hashes are fixed by
PYTHONHASHSEED=0, which the script sets for itself).

Usage: python3.11 tools/gen_value_fixtures.py [output.json]
"""

import datetime
import decimal
import enum
import os
import struct
import sys
import types
import uuid

from json_fixtures import output_path, require_python, write_fixture

require_python()
if os.environ.get("PYTHONHASHSEED") != "0":
    os.environ["PYTHONHASHSEED"] = "0"
    os.execv(sys.executable, [sys.executable] + sys.argv)

COMMAND = "python3.11 tools/gen_value_fixtures.py"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "core", "utils",
                              "fixtures", "value_forms.json")


class S(enum.StrEnum):
    shaft = "shaft"
    point = "point"


class M(str, enum.Enum):
    shaft = "shaft"


class I(enum.IntEnum):
    a = 1
    b = 2


class P(enum.Enum):
    GPI = "gpi"


ENUMS = {"S": S, "M": M, "I": I, "P": P}
utc = datetime.timezone.utc


def tz(offset):
    if offset is None:
        return None
    return datetime.timezone(datetime.timedelta(seconds=offset))


def describe(v):
    """The JSON description of a Python value."""
    if v is None:
        return ["none"]
    if isinstance(v, enum.Enum):
        return ["enum", type(v).__name__, v.name]
    if isinstance(v, bool):
        return ["bool", v]
    if isinstance(v, int):
        limit = sys.get_int_max_str_digits()
        sys.set_int_max_str_digits(0)
        try:
            return ["int", str(v)]
        finally:
            sys.set_int_max_str_digits(limit)
    if isinstance(v, float):
        return ["float", struct.pack(">d", v).hex()]
    if isinstance(v, str):
        return ["str", v]
    if isinstance(v, bytes):
        return ["bytes", v.hex()]
    if isinstance(v, list):
        return ["list", [describe(x) for x in v]]
    if isinstance(v, tuple):
        return ["tuple", [describe(x) for x in v]]
    if isinstance(v, dict):
        return ["dict", [[describe(k), describe(x)] for k, x in v.items()]]
    if isinstance(v, types.MappingProxyType):
        return ["mappingproxy", [[describe(k), describe(x)] for k, x in v.items()]]
    if isinstance(v, set):
        return ["set", [describe(x) for x in v]]
    if isinstance(v, frozenset):
        return ["frozenset", [describe(x) for x in v]]
    if isinstance(v, datetime.datetime):
        off = v.utcoffset()
        return ["datetime", v.year, v.month, v.day, v.hour, v.minute, v.second, v.microsecond,
                None if off is None else int(off.total_seconds())]
    if isinstance(v, datetime.date):
        return ["date", v.year, v.month, v.day]
    if isinstance(v, datetime.time):
        off = v.utcoffset()
        return ["time", v.hour, v.minute, v.second, v.microsecond,
                None if off is None else int(off.total_seconds())]
    if isinstance(v, uuid.UUID):
        return ["uuid", v.hex]
    if isinstance(v, decimal.Decimal):
        return ["decimal", str(v)]
    raise TypeError(type(v))


def outcome(fn):
    try:
        return {"result": fn()}
    except Exception as e:  # the error kind and text are what the tests compare
        return {"error": type(e).__name__, "message": str(e)}


def dict_of(pairs):
    d = {}
    for k, v in pairs:
        d[k] = v
    return d


FORMS = [
    None, True, False, 0, -1, 7, 2**63 - 1, -2**63, 2**63, -2**63 - 1, 10**30, -10**40,
    10**4299, -10**4299, 10**4300, 10**9999,
    0.0, -0.0, 1.0, 1.5, -2.5, 0.1, 2.675, 1e16, 1e15, 1e-5, 0.0001, 1.5e-7, 1e100, 1e22, 1e-310, 5e-324,
    1.7976931348623157e308, 123456789.125, float("nan"), float("inf"), float("-inf"),
    "", "abc", "it's", 'say "hi"', "both '\"", "tab\there", "nl\n\r", "back\\slash", "\x00\x1f\x7f\x80\x9f\xa0",
    "\xad", "\u200b", "\u2028", "\ud800", "\udfff", "\udcff", "\U0001f600", "\U000e0001", "\u00e9", "\uffff",
    "\U0010ffff", "\u0378", "\u3000",
    b"", b"a\x00'", b"'\"", b"\"", b"'", b"\x7f\x80\t\n\r\\", bytes(range(256)),
    [], [1], [1, "a", None], [[[]]], (), (1,), (1, 2), ([],), [(1,)], ((),), ("it's",),
    {}, {1: "a"}, {"a": [1, (2,)], "b": {"c": None}}, {7: "x"}, {(1, 2): frozenset({1})}, {1.5: b"x"},
    {None: None, True: 1, 2.5: "f"},
    set(), frozenset(), {1}, {1, 2, 3}, {"a", "b", "c"}, {(1, 2), None}, frozenset({1}), frozenset({"a"}),
    [set(), frozenset()], {frozenset(): frozenset({frozenset()})},
    types.MappingProxyType({}), types.MappingProxyType({"a": 1, 2: [3]}),
    datetime.date(2024, 1, 2), datetime.date(1, 1, 1), datetime.date(9999, 12, 31),
    datetime.datetime(2024, 1, 2, 3, 4, 5), datetime.datetime(2024, 1, 2), datetime.datetime(2024, 1, 2, 3, 4),
    datetime.datetime(2024, 1, 2, 3, 4, 0, 6), datetime.datetime(2024, 1, 2, 3, 4, 5, 6000, tzinfo=utc),
    datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=tz(3600)), datetime.datetime(2024, 1, 2, tzinfo=tz(-3600)),
    datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=tz(30)), datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=tz(-30)),
    datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=tz(19800)), datetime.datetime(1, 1, 1, tzinfo=tz(-86399)),
    datetime.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=tz(86399)),
    datetime.time(0, 0), datetime.time(3, 4, 5), datetime.time(3, 4, 5, 6), datetime.time(3, 4, 0, 6),
    datetime.time(23, 59, 59, 999999, tzinfo=utc), datetime.time(1, 2, tzinfo=tz(-3630)),
    uuid.UUID("12345678-1234-5678-1234-567812345678"), uuid.UUID(int=0), uuid.UUID(int=2**128 - 1),
    decimal.Decimal("NaN"), decimal.Decimal("-NaN"), decimal.Decimal("sNaN"), decimal.Decimal("1.50"),
    decimal.Decimal("-0"), decimal.Decimal("1E+3"), decimal.Decimal("Infinity"), decimal.Decimal("-Infinity"),
    decimal.Decimal("0.000001"), decimal.Decimal("1E-7"), decimal.Decimal("123456789012345678901234567890.5"),
    S.shaft, M.shaft, I.a, P.GPI, [S.shaft, M.shaft, I.b, P.GPI], {S.shaft: I.a, P.GPI: M.shaft},
    (S.point,), frozenset({I.a}),
    [{"k": (1, 2.5, None)}, frozenset({3}), b"x", datetime.datetime(2024, 1, 2, tzinfo=utc),
     {"u": uuid.UUID(int=1), "d": decimal.Decimal("2.50"), "t": datetime.time(12, 0)}],
]

# Containers built by inserting in order, where later equal keys or elements
# meet earlier ones.
BUILT = [
    ("dict", [(1, "a"), (True, "b")]),
    ("dict", [(1.0, "a"), (1, "b"), (decimal.Decimal(1), "c"), (I.a, "d")]),
    ("dict", [("shaft", 1), (S.shaft, 2), (M.shaft, 3), (P.GPI, 4), ("gpi", 5)]),
    ("dict", [(0, "z"), (-0.0, "m"), (False, "f")]),
    ("dict", [((1, 2), "t"), ((1.0, 2), "u"), (frozenset({1}), "f"), (frozenset({True}), "g")]),
    ("dict", [(-1, "a"), (-2, "b"), (-1.0, "c")]),
    ("dict", [(2**61 - 1, "a"), (0, "b"), (2**61, "c"), (1, "d"), (2**64, "e"), (float(2**64), "f")]),
    ("set", [1, True, 1.0, decimal.Decimal("1.0"), I.a, 2]),
    ("set", ["a", "a", S.point, "point"]),
    ("frozenset", [datetime.datetime(2024, 1, 2, 1, tzinfo=tz(3600)), datetime.datetime(2024, 1, 2, tzinfo=utc)]),
]

EQUALITY = [
    (1, 1.0), (1, True), (0, False), (0, -0.0), (1, decimal.Decimal(1)), (1.0, decimal.Decimal("1.00")),
    (decimal.Decimal("0.1"), 0.1), (decimal.Decimal("0.5"), 0.5), (2**53 + 1, float(2**53)), (2**63, 2.0**63),
    (10**30, 1e30), (2**100, 2.0**100), (-2**63, -2.0**63), (float("nan"), float("nan")),
    (float("inf"), float("inf")), (decimal.Decimal("NaN"), decimal.Decimal("NaN")),
    (decimal.Decimal("Infinity"), float("inf")), (decimal.Decimal("-0"), 0), (10**20, decimal.Decimal("1E+20")),
    ("shaft", S.shaft), ("shaft", M.shaft), (S.shaft, M.shaft), ("gpi", P.GPI), (P.GPI, P.GPI), (S.shaft, S.point),
    (I.a, 1), (I.a, 1.0), (I.a, True), (I.a, "1"), ("1", 1), (b"a", "a"), (None, None), (None, 0), (None, False),
    ((1,), [1]), ((1, 2), (1.0, 2)), ([1, [2]], [True, [2.0]]), ((), ()), ([], ()),
    (frozenset({1}), {1}), (frozenset({1, 2}), frozenset({2.0, 1})), ({1: "a"}, {True: "a"}),
    ({"a": 1, "b": 2}, {"b": 2, "a": 1}), ({1: 2}, {1: 3}), (types.MappingProxyType({1: 2}), {1: 2}),
    (types.MappingProxyType({1: 2}), types.MappingProxyType({1.0: 2})), ({1: 2}, [(1, 2)]),
    (datetime.date(2024, 1, 2), datetime.datetime(2024, 1, 2)),
    (datetime.datetime(2024, 1, 2, tzinfo=utc), datetime.datetime(2024, 1, 2, 1, tzinfo=tz(3600))),
    (datetime.datetime(2024, 1, 2), datetime.datetime(2024, 1, 2, tzinfo=utc)),
    (datetime.datetime(2024, 1, 2, 3), datetime.datetime(2024, 1, 2, 3)),
    (datetime.time(12, tzinfo=tz(3600)), datetime.time(11, tzinfo=utc)), (datetime.time(12), datetime.time(12, tzinfo=utc)),
    (datetime.time(0, 0, 0, 1), datetime.time(0, 0, 0, 1)),
    (uuid.UUID(int=5), uuid.UUID(int=5)), (uuid.UUID(int=5), "00000000-0000-0000-0000-000000000005"),
    (2**64, 2**64), (-1, -1.0), (-1, -2), (2**61 - 1, 0), ("a", "a"), ("", b""), ("\ud800", "\ud800"),
]

LESS = [
    (1, 2), (2, 1), (1, 1.5), (True, 2), (False, True), (-1, -0.5), (2**70, 2.0**70 + 2.0**20), (2**70, 1e21),
    (decimal.Decimal("1.5"), 2), (decimal.Decimal("1.5"), 1.25), (0.1, decimal.Decimal("0.1")),
    (decimal.Decimal("NaN"), 1), (decimal.Decimal(1), float("nan")), (float("nan"), 1), (1, float("nan")),
    (float("-inf"), -2**80), ("a", "b"), ("a", "B"), ("", "a"), ("\uffff", "\U0001f600"), ("\ud7ff", "\ud800"),
    ("\udfff", "\ue000"), (S.shaft, "z"), (M.shaft, S.point), (I.a, 2), (I.b, I.a),
    ((1, 2), (1, 3)), ([1], [1, 0]), ([1, 2], [1]), ((1, "a"), (1, 2)), ((1, "a"), (2, 2)), ([], []),
    ("a", 1), (None, 1), (1, None), (None, None), ([1], (1,)), ({1}, {1, 2}), (frozenset({1}), {1}),
    ({1, 2}, {3}), ({1: 2}, {1: 2}), (b"a", b"b"), (b"a", "a"), (P.GPI, P.GPI), (S.shaft, 1), (I.a, "x"),
    (datetime.date(2024, 1, 2), datetime.date(2024, 1, 3)), (datetime.date(2024, 1, 2), datetime.datetime(2024, 1, 2)),
    (datetime.datetime(2024, 1, 2), datetime.date(2024, 1, 2)),
    (datetime.datetime(2024, 1, 2), datetime.datetime(2024, 1, 2, tzinfo=utc)),
    (datetime.datetime(2024, 1, 2, 0, 30, tzinfo=tz(3600)), datetime.datetime(2024, 1, 2, tzinfo=utc)),
    (datetime.time(1), datetime.time(1, tzinfo=utc)), (datetime.time(1, tzinfo=tz(3600)), datetime.time(0, 30, tzinfo=utc)),
    (uuid.UUID(int=1), uuid.UUID(int=2)), (uuid.UUID(int=1), 2), (datetime.time(1), datetime.date(2024, 1, 1)),
]


def hash_outcome(v):
    try:
        hash(v)
        return {"hashable": True}
    except TypeError as e:
        return {"hashable": False, "message": str(e)}


def nested(depth, make):
    x = make(None)
    for _ in range(depth):
        x = make(x)
    return x


def deep_cases():
    makers = {
        "list": lambda x: [] if x is None else [x],
        "tuple": lambda x: () if x is None else (x,),
        "dict": lambda x: {} if x is None else {"k": x},
    }
    out = []
    for kind, make in makers.items():
        for depth in (100, 100000):
            a = nested(depth, make)
            b = nested(depth, make)
            out.append({"kind": kind, "depth": depth, "repr": outcome(lambda: len(repr(a))),
                        "eq": outcome(lambda: a == b)})
    return out


def main():
    output = output_path(default=DEFAULT_OUTPUT)
    forms = []
    for v in FORMS:
        forms.append({"value": describe(v), "repr": outcome(lambda: repr(v)), "str": outcome(lambda: str(v)),
                      "type": type(v).__name__, **hash_outcome(v)})
    for kind, items in BUILT:
        if kind == "dict":
            v = dict_of(items)
            d = ["dict", [[describe(k), describe(x)] for k, x in items]]
        else:
            v = set(items) if kind == "set" else frozenset(items)
            # Insert in Python's iteration order first, then the rest as given.
            order = list(v)
            d = [kind, [describe(x) for x in order] + [describe(x) for x in items]]
        forms.append({"value": d, "repr": outcome(lambda: repr(v)), "str": outcome(lambda: str(v)),
                      "type": type(v).__name__, **hash_outcome(v)})
    equality = []
    for a, b in EQUALITY:
        row = {"a": describe(a), "b": describe(b), "eq": a == b, "reverse_eq": b == a}
        try:
            row["hash_equal"] = hash(a) == hash(b)
        except TypeError:
            row["hash_equal"] = None
        equality.append(row)
    less = [{"a": describe(a), "b": describe(b), **outcome(lambda: a < b)} for a, b in LESS]
    document = {
        "command": COMMAND,
        "python": sys.version.split()[0],
        "forms": forms,
        "equality": equality,
        "less": less,
        "deep": deep_cases(),
    }
    write_fixture(document, path=output)


if __name__ == "__main__":
    main()
