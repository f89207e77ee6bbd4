#!/usr/bin/env python3
"""Writes what Python 3.11 says about number texts, for the tests of both builds.

    python3.11 tools/gen_pynumber_fixtures.py tests/core/utils/fixtures/pynumber.json

repr() of doubles (edge values and a seeded random sample, each given by its
64 bits in hex), float() and int() over valid and invalid texts with their
ValueError texts, and decimal.Decimal: parsing, str/repr, conversion from a
double, quantize with ROUND_HALF_UP and ROUND_HALF_EVEN in the default
context, scaleb, int(), float(), hash() and comparisons.
"""
import decimal
import math
import random
import struct
import sys

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_pynumber_fixtures.py tests/core/utils/fixtures/pynumber.json"


def bits(f):
    return "%016x" % struct.unpack("<Q", struct.pack("<d", f))[0]


def from_bits(h):
    return struct.unpack("<d", struct.pack("<Q", h))[0]


def outcome(fn):
    """[result, None] or [None, "<ErrorType>: <message>"]."""
    try:
        return [fn(), None]
    except Exception as e:  # the error texts are the point
        return [None, f"{type(e).__name__}: {e}"]


def float_edges():
    vals = [0.0, -0.0, 1.0, -1.0, 0.1, 0.2, 0.1 + 0.2, 1 / 3, 2 / 3, 2.675, 1.005, 100.0, 1e15, 1e16,
            1e17, 9999999999999998.0, 9007199254740992.0, 9007199254740994.0, 123456789012345678.0,
            1e-4, 1e-5, 0.00012345, 0.000012345, 1.5e-7, 1e21, 1e22, 1e23, 1e100, 1e300, 1e308,
            5e-324, 1e-323, 2.2250738585072009e-308, 2.2250738585072014e-308, 1.7976931348623157e308,
            math.inf, -math.inf, math.nan, -math.nan, math.pi, math.e, 350.0, -5.0, 0.5, 1.5e16,
            12345.678, 4.35, 0.3, 1e-7, 9.999999999999999e22, 8.41e21, 5e-5, 2**-1074 * 3]
    # The boundaries of the fixed form: every power of ten and its neighbours.
    for e in range(-330, 310):
        for m in (1.0, 9.999999999999999):
            try:
                v = float(f"{m}e{e}")
            except OverflowError:
                continue
            vals += [v, math.nextafter(v, math.inf), math.nextafter(v, -math.inf)]
    return vals


def float_random(rng):
    vals = []
    for _ in range(3000):  # any 64 bits
        vals.append(from_bits(rng.getrandbits(64)))
    for _ in range(2000):  # short decimals across the exponent range
        digits = rng.randint(1, 17)
        m = rng.randint(1, 10**digits - 1)
        vals.append(float(f"{m}e{rng.randint(-330, 310)}"))
    for _ in range(1000):  # subnormals
        vals.append(from_bits(rng.getrandbits(52)))
    return vals


FLOAT_TEXTS = [
    "0", "1", "-1", "+1", "1.5", "-1.5", ".5", "5.", "-.5", "+.5e1", "1e5", "1E5", "1e+5", "1e-5",
    "1.e5", "0.1", "00012", "1_000", "1_000.000_1", "1e1_0", "1_2.3_4e5_6", "  12.5  ", "\t\n\v\f\r7\r\n",
    "\u00a012.5\u3000", "\u20281\u2029", "\u0085 1 \u0085", "\u16802\u180e", "\u200a3\u200b", "\u202f4\u205f",
    "inf", "-inf", "+inf", "INF", "iNfInItY", "-Infinity", "nan", "-nan", "+NaN", "NAN", "infinit", "infinityy",
    "in f", "nan(1)", "-nan0", "1e400", "-1e400", "1e-400", "-1e-400", "1e99999999999999999999",
    "1e-99999999999999999999", "0e99999999999999999999", "1.7976931348623157e308", "1.7976931348623158e308",
    "1.7976931348623159e308", "2.4703282292062327e-324", "2.4703282292062328e-324", "4.9e-324",
    "0." + "0" * 400 + "1e400", "1" + "0" * 400 + "e-400", "1" * 800, "0." + "1" * 800,
    "2.22507385850720138309023271733240406421921598046233183055332741688720443481391819585428315901251102056406733973103581100515243416155346010885601238537771882113077799353200233047961014744258363607192156504694250373420837525080665061665815894872049117996859163964850063590877011830487479978088775374994945158045160505091539985658247081864511353793580499211598108576605199243335211435239014879569960959128889160299264151106346631339366347758651302937176204732563178148566435087212282863764204484681140761391147706280168985324411002416144742161856716615054015428508471675290190316132277889672970737312333408698898317506783884692609277397797285865965494109136909540613646756870239867831529068098461721092462539672851562500000000000000001",
    "0x10", "0X1p3", "1,5", "1.2.3", "12abc", "abc", "", " ", "+", "-", ".", "e5", "1e", "1e+", "1e-", "+-1",
    "--1", "1 0", "1_", "_1", "1__0", "1_.5", "1._5", "1_e5", "1e_5", "1e5_", "+_1", "in_f", "1\x00",
    "\x1c5", "5\x1f", "\x1f", "1\u200b", "\u0661\u0662.\u0663", "\u0967e\u0968", "\uff11\uff10",
    "\U0001d7ce.\U0001d7cf", "\u00b2", "\u2460", "\u0661_\u0662", "1\u00bd", "\u0660x", "x\u0660",
    "\u0661" * 40, "\u00a0", "\ud7ff", "1e\u0665", "\u0665e\u0665", "inf\u0660", "\u3000-inf\u3000",
    "10000000000000000000000000000000000000000000000000000000000001",
    "9007199254740993", "9007199254740993.000000000000000000000000000001", "0.30000000000000004",
    "' \"", "it's", "\\n",
]

INT_TEXTS = [
    "0", "1", "-1", "+1", "007", "-007", "00", "-0", "+0", "0_0", "1_000", "1_000_000", " 12 ", "\t-5\n",
    "\u00a042\u3000", "\u20281\u2029", "\u0085 1 \u0085", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "-9223372036854775809", "123456789012345678901234567890",
    "1_2_3_4_5_6_7_8_9_0_1_2_3_4_5_6_7_8_9", "999999999999999999", "1000000000000000000",
    "1" * 4300, "-" + "9" * 4300, "1" * 4301, "0" * 4301, "1_" * 4300 + "1", "1" * 5000 + "x",
    "1" * 5000 + "_", "1" * 2000 + "__" + "1" * 3000, "x" + "1" * 5000, "+ " + "1" * 5000,
    "1" * 5000 + " ", "1" * 5000 + "\u00b2", "\u0661" * 4301, "1" * 10000, "x" * 300, "\u00e9" * 300,
    "", " ", "+", "-", "- 1", "+-1", "1 0", "1_", "_1", "1__0", "+_1", "0x10", "0b1", "1.0", "1e5", "2.5",
    "inf", "nan", "1,000", "abc", "12abc", "1\x00", "\x1c5", "5\x1f", "1\u200b", "\u0661\u0662\u0663",
    "\uff11\uff10", "\U0001d7ce\U0001d7cf", "\u0967_\u0968", "\u00b2", "\u2460", "1\u00bd", "\u0660x",
    "' \"", "it's", "\ud7ff",
]

DECIMAL_TEXTS = [
    "0", "-0", "+0", "0.0", "-0.00", "0E+3", "0e-3", "-0E-30", "1", "-1", "1.50", "1.5", "12.345", "-12.345",
    "100", "1E+3", "1e3", "1E3", "1E-3", "1.0E-3", "0.001", "0.0001", "0.00001", "0.000001", "0.0000001",
    "123E-8", "123E-9", "123E-10", "123E+1", "1.23E+5", "12345678901234567890123456789012345678901234567890",
    "1e999999999", "1e-999999999", "5.", ".5", "+.5", "-.5e-2", "1_000", "1_000.000_1", "1e1_0",
    "  1.5  ", "\t1\n", "\u00a01\u3000", "\x1c1\x1f", "\u0661\u0662.\u0663", "\uff11\uff10",
    "Inf", "-Inf", "+inf", "INFINITY", "-Infinity", "infinit", "NaN", "-NaN", "nan", "NaN123", "-nan0045",
    "sNaN", "-sNaN", "snan7", "NaN" + "1" * 30, "sNaN00", "nan_1", "NaN1_2",
    "", " ", "+", "-", ".", "e5", "1e", "1e+", "1.2.3", "1,5", "0x10", "abc", "1 0", "1_", "_1", "1__0",
    "1_.5", "1._5", "1_e5", "1e_5", "++1", "1\x00", "1\u200b", "\u00b2", "Infinityy", "in f", "s NaN",
    "1E+999999999999999999", "1E-999999999999999999",
    # Exponents at and past the widest range, and past every 64-bit integer.
    "1e18446744073709551616", "-2.5E+18446744073709551614", "1e9223372036854775807", "1e9223372036854775808",
    "1e-9223372036854775808", "1e-9223372036854775809", "1e922337203685477580", "1e-922337203685477581",
    "1e4000000000000000000", "1e-4000000000000000000", "1e99999999999999999999999999999999",
    "1e-99999999999999999999999999999999", "1e999999999999999999", "1e1000000000000000000",
    "10e999999999999999998", "1.0e1000000000000000000", "0.00e1000000000000000001", "1e-1999999999999999997",
    "1e-1999999999999999998", "0.1e-1999999999999999997", "12345e-1999999999999999999",
    "0e999999999999999999", "0e1000000000000000000", "0e-1999999999999999997", "0e-1999999999999999998",
    "0.0e-1999999999999999997", "0e18446744073709551616", "-0E-18446744073709551616",
    "1" + "0" * 30 + "e999999999999999990", "0." + "0" * 40 + "1e-1999999999999999950",
    "1e+0000000000000000000000000000000005", "1e-0000000000000000000000000000000005",
]

QUANTIZE_VALUES = [
    "0", "-0", "1", "-1", "2.345", "-2.345", "2.355", "-2.355", "2.5", "-2.5", "3.5", "0.5", "-0.5", "1.005",
    "0.00005", "-0.00005", "0.00015", "-0.00004", "0.000049999", "12.5", "1000.25", "0.1", "2.675",
    "28.5", "9" * 24 + ".9999", "9" * 24 + ".99995", "1E+24", "1E+23", "1E+26", "9" * 26 + ".994",
    "9" * 26 + ".995", "1E+16", "-0.0", "0E-10", "-0E+5", "1.23456789E-20", "-1.23456789E-20", "Inf",
    "-Inf", "NaN", "sNaN", "-NaN5", "123.456E+2", "1e-3", "1.4999999999999999999999999999999",
    "0.30000000000000004441", "1234567890123456789012345678", "12345678901234567890123456789",
]
QUANTIZE_EXPONENTS = ["1", "1E+1", "1E+2", "0.1", "0.01", "0.0001", "1E-28", "1E+28", "Inf", "NaN", "sNaN"]

SCALEB = [("1.5", 2), ("1.5", -2), ("-0", 3), ("12345", -2), ("12345", -4), ("-5", -4), ("10001", -4),
          ("1.00", 2), ("0E-4", 2), ("Inf", 2), ("NaN", 1), ("1" * 30, 2), ("1" * 30, -2),
          ("9" * 28, 1), ("2.675", 2), ("1E+999999998", 1), ("1E+999999999", 1), ("1E-999999999", -5),
          ("123", 0), ("Inf", 2000054), ("-Inf", -2000054), ("Inf", 2000055), ("-Inf", -2000055),
          ("NaN", 2000055), ("sNaN", 2000055), ("1", 2000055), ("0", -2000055), ("1", 2000054), ("1", -2000054),
          ("1E+999999999999999999", -2000054), ("1E-1999999999999999997", 2000054)]


def decimal_section():
    D = decimal.Decimal
    ctx = decimal.getcontext()
    assert ctx.prec == 28 and ctx.rounding == decimal.ROUND_HALF_EVEN
    out = {}

    def dec_text(t):
        d = D(t)
        return [str(d), repr(d)]

    out["parse"] = [[t] + outcome(lambda t=t: dec_text(t)) for t in DECIMAL_TEXTS]

    rng = random.Random(7)
    doubles = [0.0, -0.0, 0.1, 2.675, 1e16, 1e-5, 5e-324, 1.7976931348623157e308, 1e22, -1.5, 0.5,
               1 / 3, 123456789.0, math.inf, -math.inf, math.nan, 2.0**60, 2.0**-60]
    doubles += [from_bits(rng.getrandbits(64)) for _ in range(200)]
    out["from_double"] = [[bits(f), str(D(f))] for f in doubles]

    out["from_int"] = [[str(i), str(D(i))] for i in
                       [0, -1, 7, 10**30, -(10**40) - 1, 2**63, -(2**63), 10**100]]

    q = []
    for v in QUANTIZE_VALUES:
        for e in QUANTIZE_EXPONENTS:
            for name, mode in (("half_up", decimal.ROUND_HALF_UP), ("half_even", decimal.ROUND_HALF_EVEN)):
                q.append([v, e, name] + outcome(lambda v=v, e=e, mode=mode: str(D(v).quantize(D(e), rounding=mode))))
    out["quantize"] = q

    out["scaleb"] = [[v, n] + outcome(lambda v=v, n=n: str(D(v).scaleb(n))) for v, n in SCALEB]

    values = [t for t in DECIMAL_TEXTS if outcome(lambda t=t: D(t))[1] is None]
    values += ["1E+400", "-1E+400", "1E-400", "2.4703282292062327E-324", "2.4703282292062328E-324",
               "1.7976931348623158E+308", "1.7976931348623159E+308", "0.1000000000000000055511151231257827",
               "9007199254740993", "9007199254740993.0000000000000001", "1" * 400]
    out["to_double"] = [[v] + outcome(lambda v=v: repr(float(D(v)))) for v in values]
    # int() of the finite values of moderate size (1e999999999 has a billion digits).
    moderate = [v for v in values if not D(v).is_finite() or D(v).adjusted() < 500]
    out["to_integer"] = [[v] + outcome(lambda v=v: str(int(D(v)))) for v in moderate + ["-2.9", "2.9", "1E+50"]]
    out["hash"] = [[v] + outcome(lambda v=v: hash(D(v))) for v in values + ["0.5", "-0.5", "1E-30", "1E+30",
                                                                            "123.456", "-1", "1E+1000"]]
    out["copy_abs"] = [[v, str(D(v).copy_abs())] for v in values]

    pairs = [("1", "1.0"), ("1.0", "1.00"), ("0", "-0"), ("0E+5", "0E-5"), ("1", "2"), ("2", "1"),
             ("-1", "1"), ("1E+3", "999"), ("1.5", "1.49999"), ("Inf", "1E+999999"), ("-Inf", "Inf"),
             ("Inf", "Inf"), ("NaN", "NaN"), ("NaN", "1"), ("sNaN", "1"), ("1", "NaN"),
             ("0.1", "0.10000000000000000000000000000001"), ("123E-2", "1.23"), ("-5", "-4")]

    def cmp(a, b):
        r = a.compare(b)
        return None if r.is_nan() else int(r)

    # [a, b, a == b (or its error), a.compare(b) (None when unordered)]
    out["compare"] = [[a, b, outcome(lambda a=a, b=b: D(a) == D(b))[0]] + outcome(lambda a=a, b=b: cmp(D(a), D(b))) for a, b in pairs]
    floats = [0.1, 0.5, -0.0, 1.0, 1e16, math.inf, -math.inf, math.nan, 2.675, 5e-324]
    out["compare_double"] = [[v, bits(f), D(v) == f] + outcome(lambda v=v, f=f: cmp(D(v), D(f)))
                             for v in ["0.1", "0.5", "0", "1", "1E+16", "Inf", "-Inf", "NaN", "2.675",
                                       "1000000000000000055511151231257827021181583404541015625E-55"]
                             for f in floats]
    ints = [0, 1, -1, 10**30, -(10**30), 2**63]
    out["compare_int"] = [[v, str(i), D(v) == i] + outcome(lambda v=v, i=i: cmp(D(v), D(i)))
                          for v in ["0", "1.0", "-1", "1E+30", "-1E+30", "1.5", "Inf",
                                    "NaN", "9223372036854775808", "0.9999999999999999999999999999"]
                          for i in ints]
    return out


def main():
    path = output_path()
    rng = random.Random(20261226)
    reprs = [[bits(f), repr(f)] for f in float_edges() + float_random(rng)]
    float_texts = FLOAT_TEXTS + [repr(from_bits(rng.getrandbits(64))) for _ in range(500)]
    doc = {
        "command": COMMAND,
        "python": sys.version.split()[0],
        "float_repr": reprs,
        "float": [[t] + outcome(lambda t=t: bits(float(t))) for t in float_texts],
        "int": [[t] + outcome(lambda t=t: str(int(t))) for t in INT_TEXTS],
        "decimal": decimal_section(),
    }
    write_fixture(doc, path=path, indent=0)


if __name__ == "__main__":
    main()
