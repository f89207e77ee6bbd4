#!/usr/bin/env python3
"""Writes what Python 3.11's decimal gives for the scaled-integer column to
tests/vxl_shared/core/database/fixtures/scaled_int_float.json.

The model (this generator's own, from the column's description):
  writing:  int(Decimal(str(v)) * scale).quantize(Decimal(1), ROUND_HALF_UP)),
            refused beyond signed 64 bits as sqlite3 refuses such an int;
  reading:  float(Decimal(n) / scale).
Values are described as ["float", "16 hex digits"], ["int", "digits"],
["str", text] or ["bool", b]; an outcome is ["ok", "digits"] for a stored
integer, ["ok", "16 hex digits"] for a float read back, or
["error", type name, message].

Usage: python3.11 tools/gen_scaled_int_float_fixtures.py [output.json]
       python3.11 tools/gen_scaled_int_float_fixtures.py --live cases.json
The second form reads [[kind, description, scale], ...] (kind "bind" or
"result") and prints their outcomes (the tests' live comparison).
"""

import decimal
import json
import os
import struct
import sys

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_scaled_int_float_fixtures.py"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "vxl_shared", "core",
                              "database", "fixtures", "scaled_int_float.json")

decimal.setcontext(decimal.Context())  # the default context: 28 digits, half even


def float_hex(f):
    return struct.pack(">d", f).hex()


def from_hex(h):
    return struct.unpack(">d", bytes.fromhex(h))[0]


def build(desc):
    kind, v = desc
    if kind == "float":
        return from_hex(v)
    if kind == "int":
        return int(v)
    if kind == "str":
        return v
    if kind == "bool":
        return bool(v)
    raise ValueError(kind)


def bind(v, scale):
    d = decimal.Decimal(str(v)) * scale
    n = int(d.quantize(decimal.Decimal(1), rounding=decimal.ROUND_HALF_UP))
    if not -2**63 <= n < 2**63:
        raise OverflowError("Python int too large to convert to SQLite INTEGER")
    return n


def result(n, scale):
    return float(decimal.Decimal(n) / scale)


def outcome(fn):
    try:
        r = fn()
    except Exception as e:  # the refusal's kind and text are the expected values
        return ["error", type(e).__name__, str(e)]
    return ["ok", str(r) if isinstance(r, int) else float_hex(r)]


def run(kind, desc, scale):
    v = build(desc)
    if kind == "bind":
        return outcome(lambda: bind(v, scale))
    return outcome(lambda: result(v, scale))


def fl(x):
    return ["float", float_hex(x)]


BIND_VALUES = [
    fl(1.005), fl(2.675), fl(0.00015), fl(0.1 + 0.2), fl(28.5), fl(-0.00004), fl(-0.00005), fl(2.5), fl(-2.5),
    fl(-0.4), fl(0.5), fl(1.5), fl(0.0), fl(-0.0), fl(1e-05), fl(1e-7), fl(123.456789), fl(-123.456789),
    fl(1e15), fl(9.2e14), fl(9.3e14), fl(9.2e16), fl(9.3e16), fl(9.3e18), fl(1e22), fl(1e24), fl(1e26), fl(1e27),
    fl(1e28), fl(1e30), fl(5e-324), fl(1.7976931348623157e308), fl(float("inf")), fl(float("-inf")),
    fl(float("nan")), fl(0.125), fl(0.375), fl(1234.5678), fl(0.045), fl(0.055), fl(99.995), fl(-99.995),
    ["int", "5"], ["int", "-7"], ["int", "0"], ["int", "922337203685477"], ["int", "922337203685478"],
    ["int", "92233720368547758"], ["int", "9223372036854775807"], ["int", str(10**26)], ["int", str(10**27)],
    ["int", str(10**28)], ["int", str(-10**25)],
    ["bool", True], ["bool", False],
    ["str", "1.005"], ["str", "2.5"], ["str", "-2.5"], ["str", " 1_000.25 "], ["str", "1e-3"], ["str", "abc"],
    ["str", ""], ["str", "NaN"], ["str", "sNaN"], ["str", "-Infinity"], ["str", "0.00000000000000000000000000005"],
    ["str", "0.49999999999999999999999999999"], ["str", "1234567890123456789012345678.9"],
    ["str", "9999999999999999999999999999.5"], ["str", "1e999999"], ["str", "1e-999999"],
]

RESULT_VALUES = [
    ["int", "10001"], ["int", "12345"], ["int", "-5"], ["int", "0"], ["int", "1"], ["int", "-1"],
    ["int", "285000"], ["int", "9223372036854775807"], ["int", "-9223372036854775808"],
    ["int", "123456789012345"], ["int", "-999999999999999"], ["int", "3"], ["int", "7"],
    fl(1.5), fl(0.1), fl(-2.675), fl(1e300), fl(float("inf")), fl(float("nan")), fl(-0.0),
    ["str", "12345"], ["str", "1.5e3"], ["str", "abc"], ["str", "1e400"], ["str", "-1e-400"],
]


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--live":
        with open(sys.argv[2], encoding="utf-8") as f:
            cases = json.load(f)
        json.dump([run(k, d, s) for k, d, s in cases], sys.stdout)
        return
    output = output_path(default=DEFAULT_OUTPUT)
    cases = []
    for scale in (1, 100, 10000, 3):
        for d in BIND_VALUES:
            cases.append({"kind": "bind", "value": d, "scale": scale, "outcome": run("bind", d, scale)})
        for d in RESULT_VALUES:
            cases.append({"kind": "result", "value": d, "scale": scale, "outcome": run("result", d, scale)})
    doc = {"command": COMMAND, "python": sys.version.split()[0], "cases": cases}
    write_fixture(doc, path=output, ensure_ascii=False)


if __name__ == "__main__":
    main()
