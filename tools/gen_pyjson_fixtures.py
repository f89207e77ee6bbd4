#!/usr/bin/env python3
"""Writes Python 3.11's answers of json.loads and json.dumps for the tests of
core/utils/pyjson.

Usage: python3.11 tools/gen_pyjson_fixtures.py tests/core/utils/fixtures/pyjson_cases.json
       python3.11 tools/gen_pyjson_fixtures.py -      (to standard output)

"loads": each text of tools/json_fixtures.py with repr() of json.loads(text)
and its type name, or the error's type name and str(). "dumps":
json.dumps(json.loads(text), **options) for JSON-described inputs, or the
error. "built_dumps": the same for values built in code (see `built`).
"""
import datetime
import decimal
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_fixtures import TEXTS, require_python, write_fixture  # noqa: E402

require_python()

COMMAND = "python3.11 tools/gen_pyjson_fixtures.py tests/core/utils/fixtures/pyjson_cases.json"

DUMPS_INPUTS = [
    'null', 'true', '1', '-5', '1.5', '1e16', '1e-05', '0.1', '-0.0', 'NaN', 'Infinity', '-Infinity',
    '12345678901234567890', '"plain"', '"q\\"b\\\\s/"', '"\\u0000\\u001f\\u007f\\u0080"',
    '"\u00e9\u2028\U0001f600"', '"\\ud800"', '"\\b\\f\\n\\r\\t"',
    '[]', '{}', '[[]]', '[{}]', '[1, [2, []], {"a": {}}]',
    '{"b": 1, "a": [1, 2, {"c": null}], "A": "x", "\u00e9": 1, "a\\u0000": 2}',
    '{"z": {"y": 1, "x": [true, false]}}',
]

DUMPS_OPTIONS = [
    {},
    {"indent": 2},
    {"indent": 0},
    {"indent": "\t"},
    {"indent": -1},
    {"sort_keys": True},
    {"indent": 2, "sort_keys": True, "ensure_ascii": False},
    {"ensure_ascii": False},
    {"separators": [",", ":"]},
    {"separators": [",", ":"], "sort_keys": True, "ensure_ascii": False},
    {"indent": 1, "separators": [" ,", " = "]},
    {"allow_nan": False},
    {"allow_nan": False, "indent": 2},
]


# Inputs JSON text cannot give, named by what the test builds: integers of
# more digits than str() writes, keys of no JSON form, nesting too deep.
def built(name):
    kind, _, n = name.partition(":")
    digits = int(n) if n else 0
    if kind == "int":
        return 10**digits - 1
    if kind == "negative_int":
        return -(10**digits - 1)
    if kind == "int_key":
        return {10**digits - 1: 1}
    if kind == "int_in_list":
        return [1, 10**digits - 1]
    if kind == "decimal_key":
        return {decimal.Decimal("1.5"): 1}
    if kind == "date_key":
        return {datetime.date(2024, 1, 2): 1}
    if kind == "tuple_key":
        return {(1,): 1}
    if kind in ("deep_list", "deep_dict"):
        v = [] if kind == "deep_list" else {}
        for _ in range(digits - 1):
            v = [v] if kind == "deep_list" else {"k": v}
        return v
    raise ValueError(name)


BUILT_INPUTS = [
    "int:4300", "int:4301", "negative_int:4300", "negative_int:4301", "int_key:4300", "int_key:4301",
    "int_in_list:4301", "decimal_key", "date_key", "tuple_key", "deep_list:100000", "deep_dict:100000",
]


def built_case(name, options):
    case = {"build": name, "options": options}
    try:
        case["out"] = json.dumps(built(name), **options)
    except Exception as e:  # noqa: BLE001
        case.update(describe_error(e))
    return case


def describe_error(e):
    return {"error": type(e).__name__, "message": str(e)}


def loads_case(text):
    case = {"text": text}
    try:
        v = json.loads(text)
        case.update({"repr": repr(v), "type": type(v).__name__})
    except Exception as e:  # noqa: BLE001 - every refusal is recorded
        case.update(describe_error(e))
    return case


def dumps_case(text, options):
    case = {"text": text, "options": options}
    kw = dict(options)
    if "separators" in kw:
        kw["separators"] = tuple(kw["separators"])
    try:
        case["out"] = json.dumps(json.loads(text), **kw)
    except Exception as e:  # noqa: BLE001
        case.update(describe_error(e))
    return case


def main():
    doc = {
        "command": COMMAND,
        "loads": [loads_case(t) for t in TEXTS],
        "dumps": [dumps_case(t, o) for t in DUMPS_INPUTS for o in DUMPS_OPTIONS],
        "built_dumps": [built_case(b, o) for b in BUILT_INPUTS for o in ({}, {"indent": 2})],
    }
    write_fixture(doc, __doc__)


main()
