#!/usr/bin/env python3
"""Writes what Python 3.11 gives for the shared values to
tests/vxl_shared/core/fixtures/shared_values.json: canonical measurement
texts and their refusals, enumeration look-ups, normalised names and
designations, truth values, signing bytes, and canonical JSON texts with
their SHA-256 digests.

The functions below are this generator's own model of the shared values,
written over Python's decimal, json, hashlib and str; the C++ tests build the
same inputs and compare. Values are described as in gen_value_fixtures.py:
  ["none"] ["bool", b] ["int", "digits"] ["float", "16 hex digits"]
  ["str", text] ["bytes", "hex"] ["list", [..]] ["tuple", [..]]
  ["dict", [[k, v], ..]] ["mappingproxy", [[k, v], ..]] ["set", [..]]
  ["frozenset", [..]] ["date", y, m, d] ["datetime", y, m, d, H, M, S, us, offset]
  ["time", H, M, S, us, offset] ["uuid", "hex"] ["decimal", text]
  ["enum", type, member] ["record", type, [[field, v], ..]]
Enumerations: ComponentType, MeasurementKind, S (StrEnum), M (str, Enum),
I (IntEnum), P (Enum). Records are frozen dataclasses of the named fields.

Usage: python3.11 tools/gen_shared_values_fixtures.py [output.json]
       python3.11 tools/gen_shared_values_fixtures.py --canonical descriptions.json
The second form prints the canonical forms of each described value (the
tests' live comparison of a random corpus).
"""

import base64
import dataclasses
import datetime
import decimal
import enum
import hashlib
import json
import os
import random
import struct
import sys
import types
import uuid
from collections.abc import Mapping

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_shared_values_fixtures.py"
DEFAULT_OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "vxl_shared", "core",
                              "fixtures", "shared_values.json")


class ComponentType(enum.StrEnum):
    """Primary component types used in arrow building."""
    FLETCHING = "fletching"
    POINT = "point"
    POINT_ADAPTER = "point_adapter"
    NOCK = "nock"
    NOCK_BUSHING = "nock_bushing"
    SHAFT = "shaft"
    FRONT_COLLAR = "front_collar"
    NOCK_COLLAR = "nock_collar"
    WRAP = "wrap"
    WEIGHT = "weight"


class MeasurementKind(enum.Enum):
    """Physical measurement fields with a canonical persisted precision."""
    WEIGHT_GR = "weight_gr"
    GPI = "gpi"
    LENGTH_IN = "length_in"
    EXTERNAL_LENGTH_IN = "external_length_in"
    WEIGHT_LOC_IN = "weight_loc_in"
    CENTER_OF_GRAVITY_IN = "center_of_gravity_in"
    INNER_DIAMETER = "inner_diameter"
    OUTER_DIAMETER = "outer_diameter"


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


ENUMS = {"ComponentType": ComponentType, "MeasurementKind": MeasurementKind, "S": S, "M": M, "I": I, "P": P}
RECORDS = {}


def record_type(name, fields):
    key = (name, tuple(fields))
    if key not in RECORDS:
        RECORDS[key] = dataclasses.make_dataclass(name, [(f, object) for f in fields], frozen=True)
    return RECORDS[key]


def tz(offset):
    return None if offset is None else datetime.timezone(datetime.timedelta(seconds=offset))


def build(d):
    kind = d[0]
    if kind == "none":
        return None
    if kind == "bool":
        return d[1]
    if kind == "int":
        return int(d[1])
    if kind == "float":
        return struct.unpack(">d", bytes.fromhex(d[1]))[0]
    if kind == "str":
        return d[1]
    if kind == "bytes":
        return bytes.fromhex(d[1])
    if kind in ("list", "tuple", "set", "frozenset"):
        items = [build(x) for x in d[1]]
        return {"list": list, "tuple": tuple, "set": set, "frozenset": frozenset}[kind](items)
    if kind in ("dict", "mappingproxy"):
        out = {}
        for k, v in d[1]:
            out[build(k)] = build(v)
        return out if kind == "dict" else types.MappingProxyType(out)
    if kind == "date":
        return datetime.date(*d[1:4])
    if kind == "datetime":
        return datetime.datetime(*d[1:8], tzinfo=tz(d[8]))
    if kind == "time":
        return datetime.time(*d[1:5], tzinfo=tz(d[5]))
    if kind == "uuid":
        return uuid.UUID(hex=d[1])
    if kind == "decimal":
        return decimal.Decimal(d[1])
    if kind == "enum":
        return ENUMS[d[1]][d[2]]
    if kind == "record":
        cls = record_type(d[1], [f for f, _ in d[2]])
        return cls(*[build(v) for _, v in d[2]])
    raise ValueError(kind)


def F(x):
    return ["float", struct.pack(">d", x).hex()]


def I_(x):
    return ["int", str(x)]


def T(x):
    return ["str", x]


def outcome(fn):
    try:
        return {"result": fn()}
    except Exception as e:  # the error kind and text are what the tests compare
        return {"error": type(e).__name__, "message": str(e)}


# ---------------------------------------------------------------------------
# Measurements.
WEIGHT_MULTIPLIER = 100
LENGTH_MULTIPLIER = 10000


def decimal_places_from_multiplier(multiplier):
    if isinstance(multiplier, bool) or not isinstance(multiplier, int):
        raise TypeError(f"multiplier must be int, got {type(multiplier).__name__}")
    if multiplier <= 0:
        raise ValueError(f"multiplier must be > 0, got {multiplier}")
    places, remaining = 0, multiplier
    while remaining > 1:
        if remaining % 10 != 0:
            raise ValueError(f"multiplier must be a power of 10, got {multiplier}")
        remaining //= 10
        places += 1
    return places


PLACES = {k: (2 if k in (MeasurementKind.WEIGHT_GR, MeasurementKind.GPI) else 4) for k in MeasurementKind}


def to_decimal(value):
    if isinstance(value, bool):
        raise TypeError("measurement value must be int, float, str, or Decimal")
    if isinstance(value, decimal.Decimal):
        d = value
    elif isinstance(value, int):
        d = decimal.Decimal(value)
    elif isinstance(value, float):
        d = decimal.Decimal(repr(value))
    elif isinstance(value, str):
        try:
            d = decimal.Decimal(value)
        except decimal.InvalidOperation as exc:
            raise ValueError(f"invalid measurement value: {value!r}") from exc
    else:
        raise TypeError(f"measurement value must be int, float, str, or Decimal, got {type(value).__name__}")
    if not d.is_finite():
        raise ValueError(f"measurement value must be finite, got {value!r}")
    return d


def canonicalize_measurement(value, kind):
    places = PLACES[kind]
    d = to_decimal(value)
    q = d.quantize(decimal.Decimal(1).scaleb(-places), rounding=decimal.ROUND_HALF_UP)
    if q == 0:
        q = abs(q)
    return q


def measurement_for_json(value, kind):
    return str(canonicalize_measurement(value, kind))


def measurement_kind_for_field(name):
    try:
        return MeasurementKind(name)
    except ValueError:
        return None


def measurement_cases():
    values = [I_(1), I_(0), I_(-7), I_(10**20), I_(10**24), I_(10**26), I_(-10**24 + 1),
              T("2.345"), T("-2.345"), T("0.00005"), T("-0.00005"), T("-0.00004"), T("-0.001"), T("0.004999"),
              T("1_000.25"), T("+.5"), T("5."), T(" 3.5 "), T("\t1e-3\n"), T("1E+2"), T("1_0_"), T("_1"),
              T("١٢٣.٤"), T("12.5"), T("999999999999999999999999.99994999"), T("999999999999999999999999.99995"),
              T("99999999999999999999999999.994"), T("99999999999999999999999999.995"),
              T("1e999999"), T("1e-999999"), T("0e5"), T("-0"), T("Infinity"), T("-inf"), T("NaN"), T("sNaN"),
              T("nan123"), T("abc"), T(""), T("1,5"), T("0x10"), T("1__0"), T("1e"), T("\u00a01\u2003"),
              F(0.1), F(2.675), F(-0.0), F(1e16), F(1e24), F(1e-7), F(0.125), F(-2.5e-5), F(1.005), F(123456.78915),
              F(float("nan")), F(float("inf")), F(float("-inf")),
              ["decimal", "1.23456"], ["decimal", "-0.00"], ["decimal", "-0E+3"], ["decimal", "NaN"],
              ["decimal", "sNaN"], ["decimal", "-Infinity"], ["decimal", "1E+30"], ["decimal", "0.00005"],
              ["bool", True], ["bool", False], ["none"], ["list", []], ["bytes", "31"], ["dict", []],
              ["enum", "S", "shaft"], ["enum", "I", "b"], ["enum", "P", "GPI"], ["enum", "ComponentType", "SHAFT"],
              ["tuple", [I_(1)]], ["uuid", "12345678123456781234567812345678"]]
    out = []
    for v in values:
        for kind in (MeasurementKind.WEIGHT_GR, MeasurementKind.LENGTH_IN):
            out.append({"value": v, "kind": kind.name,
                        "expect": outcome(lambda: measurement_for_json(build(v), kind))})
    return out


def multiplier_cases():
    values = [I_(1), I_(10), I_(100), I_(10000), I_(10**30), I_(0), I_(-10), I_(20), I_(1000001), I_(11),
              ["bool", True], F(100.0), T("100"), ["none"], ["decimal", "100"], ["enum", "I", "a"]]
    return [{"value": v, "expect": outcome(lambda: decimal_places_from_multiplier(build(v)))} for v in values]


# ---------------------------------------------------------------------------
# Text conversions.
TRUTHY = {"1", "true", "t", "yes", "y", "on"}
PLACEHOLDERS = {"-", "?", "n/a", "na", "none", "tbd", "unknown"}


def string_normalize(s):
    if not s:
        return ""
    return s.strip().lower()


def to_bool(value):
    if value is None:
        return False
    if isinstance(value, bool):
        return value
    if isinstance(value, float):
        return value > sys.float_info.epsilon
    if isinstance(value, int):
        return value != 0
    if isinstance(value, str):
        return value.lower() in TRUTHY
    return False


def to_enum(enum_cls, s):
    trimmed = s.strip()
    if trimmed in enum_cls.__members__:
        return enum_cls[trimmed]
    try:
        return enum_cls(trimmed)
    except ValueError as exc:
        raise ValueError(f"Invalid {enum_cls.__name__}: {trimmed!r}") from exc


def to_enum_ci(enum_cls, s):
    norm = s.strip().lower()
    for member in enum_cls:
        if member.name.lower() == norm or str(member.value).lower() == norm:
            return member
    raise ValueError(f"Invalid {enum_cls.__name__}: {s!r}")


def normalize_fit_size(value):
    if value is None:
        return None
    if not isinstance(value, str):
        raise ValueError("Fit size must be a string or null")
    v = value.strip().lower()
    if not v or v in PLACEHOLDERS:
        raise ValueError("Fit size must be a known, nonblank designation")
    return v


def normalize_shaft(value):
    if not isinstance(value, str) or not value.strip():
        raise ValueError("Shaft designation is required")
    return value.strip().lower()


NAMES = ["", "   ", "  AbC Dé ", "ΑΣ", "ΟΔΟΣ ΟΔΟΣ", "Σ", "İstanbul", "STRASSE Straße", "\u2003x\u3000", "\x1cA\x1f",
         "\u200bB", "ǅ", "ＡＢＣ", "x\u0085", "Ω\u2126", "\ud800A"]
ENUM_TEXTS = [" shaft ", "SHAFT", "Shaft", "  Shaft  ", "shaft", "Point_Adapter ", " Point_Adapter ",
              "point_adapter", " Bogus ", "", "NOCK_collar", "it's", "\tweight\n", "fletching\u00a0", "FLETCHİNG",
              "ﬂetching", "Weight\u2028"]
BOOLS = [F(-1.0), F(1e-17), F(0.5), F(float("nan")), F(float("inf")), F(2.220446049250313e-16),
         F(2.2204460492503136e-16), I_(-3), I_(0), I_(10**30), T("YES"), T(" yes"), T("0"), T(""), T("On"), T("T"),
         T("İ"), ["list", []], ["list", [I_(1)]], ["none"], ["bool", True], ["bool", False], ["decimal", "1"],
         ["enum", "S", "shaft"], ["enum", "I", "a"]]
FIT_SIZES = [T(" 8-32 "), T("5/16"), T(" N/A "), T("TBD"), T("Unknown"), T("?"), T("   "), T("n.a."), ["none"],
             I_(5), T("-"), T("NA"), T("None"), T("\u3000x Y\u2029"), ["enum", "S", "shaft"], T("0.246")]
SHAFTS = [T("  Spine 400 "), T("   "), T(""), ["none"], T("unknown"), T("n/a"), T("-"), I_(400), T("ΑΣ")]


def text_cases():
    return {
        "string_normalize": [{"value": T(s), "expect": outcome(lambda: string_normalize(s))} for s in NAMES] +
                            [{"value": ["none"], "expect": outcome(lambda: string_normalize(None))}],
        "to_bool": [{"value": v, "expect": outcome(lambda: to_bool(build(v)))} for v in BOOLS],
        "to_enum": [{"text": s, "expect": outcome(lambda: to_enum(ComponentType, s).name)} for s in ENUM_TEXTS],
        "to_enum_ci": [{"text": s, "expect": outcome(lambda: to_enum_ci(ComponentType, s).name)} for s in ENUM_TEXTS],
        "normalize_fit_size": [{"value": v, "expect": outcome(lambda: normalize_fit_size(build(v)))} for v in FIT_SIZES],
        "normalize_shaft": [{"value": v, "expect": outcome(lambda: normalize_shaft(build(v)))} for v in SHAFTS],
    }


# ---------------------------------------------------------------------------
# Signing bytes.
def signing_string(method, path, timestamp, nonce, body):
    for name, text in (("method", method), ("path", path), ("timestamp", timestamp), ("nonce", nonce)):
        if "\n" in text:
            raise ValueError(f"{name} must not contain a line feed")
    return b"\n".join([method.upper().encode("utf-8"), path.encode("utf-8"), timestamp.encode("utf-8"),
                       nonce.encode("utf-8"), bytes(body)])


SIGNING = [("post", "/v1/items", "2024-01-02T03:04:05Z", "n0nce", b'{"a":1}'),
           ("POST", "/v1/items", "2024-01-02T03:04:05Z", "n0nce", b'{"a":1}'),
           ("get", "/Caf\u00e9/Path", "1700000000", "abc", b""),
           ("", "", "", "", b""),
           ("straße", "/ß", "t", "n", b"body\nwith\nlines\n"),
           ("ﬁx", "/a", "t", "n", b"\x00\xff"),
           ("get", "/a\nX", "Y", "Z", b""),
           ("get", "/a", "X", "Y", b"Z\n"),
           ("get\n", "/a", "t", "n", b""),
           ("get", "/a", "t\n", "n", b""),
           ("get", "/a", "t", "n\n", b""),
           ("get", "/\ud800x", "t", "n", b""),
           ("get", "/a", "t", "\udc80\udc81", b""),
           ("\ud83d", "/a", "t", "n", b"")]


def signing_cases():
    return [{"method": m, "path": p, "timestamp": t, "nonce": n, "body": b.hex(),
             "expect": outcome(lambda: signing_string(m, p, t, n, b).hex())} for m, p, t, n, b in SIGNING]


# ---------------------------------------------------------------------------
# Canonical JSON.
def set_key(v):
    """The order of a set's elements in canonical JSON: by this text alone."""
    if isinstance(v, enum.Enum):
        head = type(v).__name__
        body = repr(v)
    elif isinstance(v, bool) or v is None:
        head, body = type(v).__name__, repr(v)
    elif isinstance(v, int):
        limit = sys.get_int_max_str_digits()
        sys.set_int_max_str_digits(0)
        try:
            head, body = "int", str(v)
        finally:
            sys.set_int_max_str_digits(limit)
    elif isinstance(v, tuple):
        head, body = "tuple", "(" + ", ".join(set_key(x) for x in v) + ")"
    elif isinstance(v, frozenset):
        head, body = "frozenset", "{" + ", ".join(sorted(set_key(x) for x in v)) + "}"
    else:
        head, body = type(v).__name__, repr(v)
    return head + ":" + body


def set_order(s):
    return sorted(s, key=set_key)


def as_record_dict(obj):
    """dataclasses.asdict, with the set order above for nothing (sets stay)."""
    return dataclasses.asdict(obj)


def key_text(k):
    # A member of a text or integer enumeration gives its value's text, also
    # where str() would give "M.shaft" (a str-mixin member).
    if isinstance(k, enum.Enum) and isinstance(k, (str, int)):
        return str(k.value)
    return str(k)


def is_contract(obj):
    try:
        import pydantic
    except ImportError:
        return False
    return isinstance(obj, pydantic.BaseModel)


def to_jsonable(obj):
    if isinstance(obj, (str, int, float, bool)) or obj is None:
        return obj
    if isinstance(obj, uuid.UUID):
        return str(obj)
    if isinstance(obj, (datetime.datetime, datetime.date)):
        return obj.isoformat()
    if isinstance(obj, bytes):
        return base64.b64encode(obj).decode("ascii")
    if isinstance(obj, enum.Enum):
        return obj.value
    if is_contract(obj):
        return obj.model_dump(mode="json", by_alias=True, exclude_none=True)
    if dataclasses.is_dataclass(obj) and not isinstance(obj, type):
        return to_jsonable(as_record_dict(obj))
    if isinstance(obj, Mapping):
        out = {}
        for k, v in obj.items():
            text = key_text(k)
            if text in out:
                raise ValueError(f"duplicate key text in mapping: {text!r}")
            out[text] = to_jsonable(v)
        return out
    if isinstance(obj, (list, tuple)):
        return [to_jsonable(x) for x in obj]
    if isinstance(obj, (set, frozenset)):
        return [to_jsonable(x) for x in set_order(obj)]
    raise TypeError(f"Object of type {type(obj).__name__} is not JSON serializable")


def canonical_json_str(obj):
    return json.dumps(obj, sort_keys=True, separators=(",", ":"), ensure_ascii=False, default=to_jsonable)


def canonicalize_measurement_fields(obj):
    if is_contract(obj):
        return canonicalize_measurement_fields(obj.model_dump(mode="json", by_alias=True, exclude_unset=True))
    if dataclasses.is_dataclass(obj) and not isinstance(obj, type):
        return canonicalize_measurement_fields(as_record_dict(obj))
    if isinstance(obj, Mapping):
        out = {}
        for k, v in obj.items():
            text = key_text(k)
            if text in out:
                raise ValueError(f"duplicate key text in mapping: {text!r}")
            kind = measurement_kind_for_field(text)
            out[text] = measurement_for_json(v, kind) if kind is not None and v is not None \
                else canonicalize_measurement_fields(v)
        return out
    if isinstance(obj, (list, tuple)):
        return [canonicalize_measurement_fields(x) for x in obj]
    if isinstance(obj, (set, frozenset)):
        return [canonicalize_measurement_fields(x) for x in set_order(obj)]
    return obj


def canonical_forms(obj):
    out = {}
    for name, fn in (("plain", canonical_json_str),
                     ("measurement", lambda o: canonical_json_str(canonicalize_measurement_fields(o)))):
        r = outcome(lambda: fn(obj))
        if "result" in r:
            try:
                data = r["result"].encode("utf-8")
                r = {"text": r["result"], "sha256": hashlib.sha256(data).hexdigest()}
            except UnicodeEncodeError as e:
                r = {"text": r["result"], "error": type(e).__name__, "message": str(e)}
        out[name] = r
    return out


def D(*pairs):
    return ["dict", [list(p) for p in pairs]]


def rec(name, *pairs):
    return ["record", name, [[f[1], v] for f, v in pairs]]


NONE = ["none"]
TRUE = ["bool", True]
FALSE = ["bool", False]
CANONICAL = [
    D((T("b"), I_(1)), (T("a"), ["list", [F(1.5), NONE, TRUE]])),
    T("é"), T("\x01\x08\t\n\x0b\x0c\r\x1f \"\\/\x7f"), T("\u2028\u2029\ufeff"), T("\U0001f600"), T("\uffff"),
    D((T("\uffff"), I_(1)), (T("\U0001f600"), I_(2)), (T("é"), I_(3)), (T("z"), I_(4)), (T(""), I_(5))),
    T("\ud800"), D((T("\udc80"), I_(1))),
    F(1e16), F(1e15), F(0.00001), F(0.0001), F(-0.0), F(float("nan")), F(float("inf")), F(float("-inf")),
    F(1.2345678901234568e+17), F(1.5e-07), F(1e+100), F(2.675), F(5e-324), F(1.7976931348623157e308), F(0.1),
    I_(10**30), I_(-10**30), I_(0), I_(2**64),
    D((I_(10), T("x")), (I_(9), T("y"))),
    D((I_(1), T("i")), (F(0.5), T("f")), (TRUE, T("t")), (F(-1.5), T("n"))),
    D((FALSE, T("f")), (I_(2), T("two")), (F(float("nan")), T("nan")), (F(float("inf")), T("inf"))),
    D((NONE, T("none")),), D((NONE, T("n")), (T("a"), I_(1))), D((I_(1), T("x")), (T("a"), I_(1))),
    D((["tuple", [I_(1), I_(2)]], T("x")),), D((["uuid", "12345678123456781234567812345678"], I_(1)),),
    D((["date", 2024, 1, 2], I_(1)),), D((["enum", "S", "shaft"], I_(1)), (T("a"), I_(2))),
    D((["enum", "I", "b"], T("i")), (I_(1), T("one"))), D((["enum", "P", "GPI"], I_(1)),),
    D((["enum", "M", "shaft"], I_(1)),), D((["decimal", "1.5"], I_(1)),),
    ["enum", "MeasurementKind", "GPI"], ["enum", "ComponentType", "SHAFT"], ["enum", "S", "point"],
    ["enum", "M", "shaft"], ["enum", "I", "b"], ["enum", "P", "GPI"],
    ["list", [["enum", "ComponentType", "NOCK_COLLAR"], ["enum", "I", "a"]]],
    ["uuid", "0123456789abcdef0123456789ABCDEF"],
    ["datetime", 2024, 1, 2, 3, 4, 5, 0, None], ["datetime", 2024, 1, 2, 3, 4, 5, 6000, 0],
    ["datetime", 2024, 1, 2, 3, 4, 5, 0, 19800], ["datetime", 2024, 1, 2, 3, 4, 5, 123456, -3601],
    ["date", 2024, 1, 2], ["time", 3, 4, 5, 0, None], ["bytes", "fffe00"], ["bytes", ""], ["bytes", "00ff10"],
    ["decimal", "1.5"], ["list", [["decimal", "1"]]],
    ["set", [I_(3), I_(1), I_(2)]], ["frozenset", [T("b"), T("a"), I_(10), I_(9), F(1.5), TRUE, NONE]],
    ["set", [["tuple", [I_(2), T("x")]], ["tuple", [I_(1)]], ["frozenset", [I_(2), I_(1)]],
             ["frozenset", [I_(15)]]]],
    ["tuple", [I_(1), ["tuple", [T("a")]]]], ["list", []], D(), ["mappingproxy", [[T("b"), I_(1)], [I_(2), I_(3)]]],
    D((I_(1), T("int")), (T("1"), T("str"))), D((TRUE, I_(1)), (T("True"), I_(2))),
    D((T("x"), D((NONE, I_(1)), (T("None"), I_(2))))),
    rec("MeasurementPrecision", (T("unit"), T("inches")), (T("multiplier"), I_(10000)),
        (T("decimal_places"), I_(4)), (T("rounding"), T("ROUND_HALF_UP"))),
    rec("Pt", (T("x"), F(1.0)), (T("length_in"), I_(2)), (T("nested"), rec("Inner", (T("gpi"), T("7.2")))),
        (T("items"), ["list", [rec("Inner", (T("gpi"), I_(7)))]]), (T("tags"), ["set", [T("b"), T("a")]])),
    rec("Keyed", (T("m"), D((rec("Inner", (T("gpi"), I_(1))), I_(1)),))),
    D((T("length_in"), I_(1)), (T("note"), I_(1)),
      (T("items"), ["list", [D((T("gpi"), T("7.2")),)]]), (T("weight_gr"), NONE)),
    D((T("gpi"), F(7.2)), (T("length_in"), I_(1))),
    D((T("length_in"), ["decimal", "1.23456"]), (T("other"), ["decimal", "1"])),
    D((T("length_in"), ["decimal", "1.23456"])),
    D((T("length_in"), TRUE)), D((T("length_in"), D((T("a"), I_(1)),))), D((T("length_in"), T("abc"))),
    D((T("length_in"), F(float("nan")))), D((T("length_in"), F(1e24))), D((T("weight_gr"), F(1e24))),
    D((["enum", "MeasurementKind", "GPI"], F(7.25))), D((T("GPI"), F(7.25))), D((T("gpi "), F(7.25))),
    D((T("outer_diameter"), T("0.2460")), (T("inner_diameter"), T(" 0.24449 "))),
    D((T("x"), ["tuple", [D((T("weight_gr"), I_(12)),)]]), (T("y"), ["set", [I_(2), I_(1)]])),
    D((T("length_in"), ["list", [I_(1)]])), D((T("outer"), D((T("weight_loc_in"), T("-0.00004")),))),
    D((T("d"), ["decimal", "2"])),
    ["time", 1, 2, 3, 0, None], D((T("t"), ["time", 1, 2, 3, 0, None])),
]


def canonical_cases():
    return [{"value": v, "expect": canonical_forms(build(v))} for v in CANONICAL]


# ---------------------------------------------------------------------------
# Parsed values and the policy range check, in a contract of the validation
# library (pydantic 2.13.4).
def parse_float(v):
    if v is None:
        return None
    if isinstance(v, (int, float)):
        try:
            return float(v)
        except OverflowError as exc:  # would escape validation: a value error of the field instead
            raise ValueError(str(exc)) from exc
    s = str(v).strip()
    if not s:
        return None
    return float(s.replace(",", ""))


def parse_int(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return int(v)
    if isinstance(v, int):
        return v
    s = str(v).strip()
    if not s:
        return None
    return int(s.replace(",", ""))


def parse_bool(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return v
    if isinstance(v, (int, float)):
        return v != 0
    s = str(v).strip().lower()
    if not s:
        return None
    return to_bool(s)


def in_policy_range(policy_type, min_value, max_value, field_name, *, value_converter=None,
                    context_key="validation_policy"):
    def check(value, info):
        if value is None:
            return value
        ctx = info.context
        if not isinstance(ctx, dict):
            raise ValueError(f"Missing validation context for '{field_name}'.")
        policy = ctx.get(context_key)
        if not isinstance(policy, policy_type):
            raise ValueError(f"Missing or malformed validation policy for '{field_name}'.")
        try:
            if value_converter is not None:
                comparable = value_converter(value)
            else:
                try:
                    comparable = float(value)
                except OverflowError as exc:  # as in parse_float
                    raise ValueError(str(exc)) from exc
            lo = min_value(policy)
            hi = max_value(policy)
        except (TypeError, ValueError) as exc:
            raise ValueError(f"{value} is not valid for '{field_name}'.") from exc
        if lo <= comparable <= hi:
            return value
        raise ValueError(f"{comparable} is out of range [{lo}, {hi}] for field '{field_name}'.")
    return check


class Policy:
    def __init__(self, lo, hi, ilo, ihi):
        self.lo, self.hi, self.ilo, self.ihi = lo, hi, ilo, ihi


class DerivedPolicy(Policy):
    pass


class OtherPolicy:
    pass


def policy_cases():
    import pydantic
    from typing import Annotated, Optional
    from pydantic import AfterValidator, BaseModel, BeforeValidator, Field

    if pydantic.VERSION != "2.13.4":
        sys.exit("gen_shared_values_fixtures.py needs pydantic 2.13.4, not " + pydantic.VERSION)

    ParsedFloat = Annotated[float, BeforeValidator(parse_float)]
    OptionalParsedFloat = Annotated[Optional[float], BeforeValidator(parse_float)]
    OptionalNonNegativeParsedFloat = Annotated[Optional[Annotated[float, Field(ge=0, allow_inf_nan=False)]],
                                               BeforeValidator(parse_float)]
    ParsedInt = Annotated[int, BeforeValidator(parse_int)]
    OptionalParsedInt = Annotated[Optional[int], BeforeValidator(parse_int)]
    ParsedBool = Annotated[bool, BeforeValidator(parse_bool)]
    OptionalParsedBool = Annotated[Optional[bool], BeforeValidator(parse_bool)]

    class Item(BaseModel):
        pf: ParsedFloat = 0.0
        opf: OptionalParsedFloat = None
        onn: OptionalNonNegativeParsedFloat = None
        pi: ParsedInt = 0
        opi: OptionalParsedInt = None
        pb: ParsedBool = False
        opb: OptionalParsedBool = None
        weight: Annotated[OptionalParsedFloat,
                          AfterValidator(in_policy_range(Policy, lambda p: p.lo, lambda p: p.hi, "Weight"))] = None
        count: Annotated[OptionalParsedInt,
                         AfterValidator(in_policy_range(Policy, lambda p: p.ilo, lambda p: p.ihi, "Count"))] = None
        label: Annotated[Optional[str],
                         AfterValidator(in_policy_range(Policy, lambda p: p.lo, lambda p: p.hi, "Label"))] = None
        conv: Annotated[Optional[str],
                        AfterValidator(in_policy_range(Policy, lambda p: p.ilo, lambda p: p.ihi, "Length",
                                                       value_converter=len, context_key="p"))] = None

    def context(c):
        if c[0] == "none":
            return None
        if c[0] == "list":
            return []
        if c[0] == "empty":
            return {}
        if c[0] == "other":
            return {"validation_policy": OtherPolicy(), "p": OtherPolicy()}
        cls = DerivedPolicy if c[0] == "derived" else Policy
        pol = cls(*[build(x) for x in c[1:5]])
        return {"validation_policy": pol, "p": pol}

    POLICY = ["policy", F(0.0), F(350.0), I_(0), I_(10)]
    DERIVED = ["derived", F(0.0), F(350.0), I_(0), I_(10)]
    INT_LIMITS = ["policy", I_(0), I_(350), I_(0), F(10.5)]
    BAD_LIMITS = ["policy", T("x"), F(350.0), I_(0), I_(10)]
    inputs = [
        ({"pf": T(" 1,234.5 ")}, ["none"]), ({"pf": T("1,5")}, ["none"]), ({"pf": T("1,2,3")}, ["none"]),
        ({"pf": T("1e3")}, ["none"]), ({"pf": T("-Infinity")}, ["none"]), ({"pf": TRUE}, ["none"]),
        ({"pf": T("   ")}, ["none"]), ({"pf": NONE}, ["none"]), ({"pf": T("12abc")}, ["none"]),
        ({"pf": T("1,2.3.4")}, ["none"]), ({"pf": T("nan")}, ["none"]), ({"pf": T("1__0")}, ["none"]),
        ({"pf": T("1_0")}, ["none"]), ({"pf": I_(10**400)}, ["none"]), ({"pf": ["list", [I_(1)]]}, ["none"]),
        ({"pf": ["decimal", "2.50"]}, ["none"]), ({"pf": T("١٢")}, ["none"]), ({"pf": ["enum", "S", "shaft"]}, ["none"]),
        ({"opf": T("")}, ["none"]), ({"opf": NONE}, ["none"]), ({"opf": T(" 2.5 ")}, ["none"]),
        ({"onn": T("-0.5")}, ["none"]), ({"onn": T("inf")}, ["none"]), ({"onn": T("nan")}, ["none"]),
        ({"onn": T("0")}, ["none"]), ({"onn": T(" ")}, ["none"]), ({"onn": F(-0.0)}, ["none"]),
        ({"onn": I_(-3)}, ["none"]),
        ({"pi": T("1,000")}, ["none"]), ({"pi": T(" +42 ")}, ["none"]), ({"pi": T("007")}, ["none"]),
        ({"pi": TRUE}, ["none"]), ({"pi": F(2.0)}, ["none"]), ({"pi": F(2.5)}, ["none"]), ({"pi": T("2.5")}, ["none"]),
        ({"pi": T("")}, ["none"]), ({"pi": NONE}, ["none"]), ({"pi": I_(10**30)}, ["none"]), ({"pi": T("1_000")}, ["none"]),
        ({"pi": T("-0")}, ["none"]), ({"pi": ["enum", "I", "b"]}, ["none"]),
        ({"opi": T("")}, ["none"]), ({"opi": T("2.0")}, ["none"]), ({"opi": T("12,345,678")}, ["none"]),
        ({"pb": T(" Yes ")}, ["none"]), ({"pb": T("no")}, ["none"]), ({"pb": T("off")}, ["none"]),
        ({"pb": T("maybe")}, ["none"]), ({"pb": I_(2)}, ["none"]), ({"pb": F(-0.5)}, ["none"]), ({"pb": F(0.0)}, ["none"]),
        ({"pb": F(float("nan"))}, ["none"]), ({"pb": T("  ")}, ["none"]), ({"pb": NONE}, ["none"]),
        ({"pb": T("ON")}, ["none"]), ({"opb": T("")}, ["none"]), ({"opb": T("1")}, ["none"]),
        ({"pf": T("x"), "pi": T("y"), "pb": NONE, "onn": T("-1")}, ["none"]),
        ({"weight": F(400.0)}, POLICY), ({"weight": F(350.0)}, POLICY), ({"weight": F(0.0)}, POLICY),
        ({"weight": F(-5.0)}, POLICY), ({"weight": T("nan")}, POLICY), ({"weight": NONE}, ["none"]),
        ({"weight": T("")}, ["none"]), ({"weight": F(1.0)}, ["none"]), ({"weight": F(1.0)}, ["list"]),
        ({"weight": F(1.0)}, ["empty"]), ({"weight": F(1.0)}, ["other"]), ({"weight": F(400.0)}, DERIVED),
        ({"weight": F(1.0)}, DERIVED), ({"weight": F(1e-05)}, INT_LIMITS), ({"weight": F(351.0)}, INT_LIMITS),
        ({"weight": F(1.0)}, BAD_LIMITS), ({"weight": T("1,234")}, POLICY), ({"weight": I_(10**400)}, POLICY),
        ({"count": T("11")}, POLICY), ({"count": T("10")}, POLICY), ({"count": T("11")}, INT_LIMITS),
        ({"count": I_(10**400)}, POLICY),
        ({"label": T("12")}, POLICY), ({"label": T(" 12 ")}, POLICY), ({"label": T("abc")}, POLICY),
        ({"label": T("1,5")}, POLICY), ({"label": T("400")}, POLICY), ({"label": T("1e-7")}, POLICY),
        ({"conv": T("abc")}, POLICY), ({"conv": T("abcdefghijk")}, POLICY), ({"conv": T("abc")}, ["empty"]),
        ({"weight": F(400.0), "count": T("x"), "label": T("abc")}, POLICY),
    ]
    out = []
    for fields, ctx in inputs:
        data = {k: build(v) for k, v in fields.items()}
        case = {"input": [[k, v] for k, v in fields.items()], "context": ctx}
        try:
            item = Item.model_validate(data, context=context(ctx))
            case["expect"] = {"repr": repr(item)}
        except pydantic.ValidationError as e:
            case["expect"] = {"errors": [[err["type"], ".".join(str(x) for x in err["loc"]), err["msg"]]
                                         for err in e.errors()]}
        except TypeError as e:  # limits of no order with the value: not a field error
            case["expect"] = {"raises": f"TypeError: {e}"}
        out.append(case)
    return out


def parser_cases():
    values = [T(" 1,234.5 "), T("1,5"), T("1,2,3"), T("1e3"), T("-Infinity"), TRUE, FALSE, T("   "), T("12abc"),
              T("1.2.3"), T("1,2.3.4"), NONE, I_(7), I_(10**400), F(2.5), T("2.0"), T(" +42 "), T("007"), T("1,000"),
              F(2.0), T("2.5"), T(" Yes "), T("no"), T("maybe"), I_(2), F(-0.5), F(0.0), F(float("nan")),
              T("1__0"), T("_1"), T("1_"), ["decimal", "1.5"], ["list", [I_(1)]], T(" 12 "),
              T("١٢"), T("infinity"), T("+nan"), T("0x10"), ["enum", "I", "b"], ["enum", "S", "shaft"]]
    out = []
    for v in values:
        x = build(v)
        out.append({"value": v,
                    "parse_float": outcome(lambda: repr(parse_float(x))),
                    "parse_int": outcome(lambda: repr(parse_int(x))),
                    "parse_bool": outcome(lambda: repr(parse_bool(x)))})
    return out


def contract_cases():
    """Contracts on both canonical paths: the plain one leaves out None fields
    and keeps defaults, the measurement one keeps explicit None and leaves out
    what was not set."""
    import pydantic
    from typing import Optional
    from pydantic import BaseModel, Field

    class Inner(BaseModel):
        gpi: Optional[float] = None
        note: Optional[str] = None

    class Spec(BaseModel):
        kind: ComponentType = ComponentType.SHAFT
        length_in: Optional[float] = None
        weight_gr: Optional[float] = 12.5
        maker_name: Optional[str] = Field(default=None, alias="makerName")
        uid: Optional[uuid.UUID] = None
        at: Optional[datetime.datetime] = None
        inner: Optional[Inner] = None
        tags: list[str] = []

    inputs = [
        D(),
        D((T("length_in"), NONE), (T("makerName"), T("Easton é"))),
        D((T("kind"), T("nock")), (T("length_in"), F(29.5)), (T("weight_gr"), NONE), (T("tags"), ["list", [T("b"), T("a")]])),
        D((T("uid"), ["uuid", "0123456789abcdef0123456789abcdef"]), (T("at"), ["datetime", 2024, 1, 2, 3, 4, 5, 6000, 0])),
        D((T("at"), ["datetime", 2024, 1, 2, 3, 4, 5, 0, None])), D((T("at"), ["datetime", 2024, 1, 2, 3, 4, 5, 0, 19800])),
        D((T("inner"), D((T("gpi"), F(7.2)), (T("note"), NONE)))), D((T("inner"), D())),
        D((T("weight_gr"), F(12.345)), (T("inner"), D((T("gpi"), I_(8)),))),
    ]
    out = []
    for d in inputs:
        spec = Spec.model_validate(build(d))
        out.append({"input": d, "expect": canonical_forms(spec),
                    "to_jsonable": canonical_json_str(to_jsonable(spec)),
                    "fields": canonical_json_str(canonicalize_measurement_fields(spec))})
    # A contract inside plain data, on both paths.
    spec = Spec.model_validate(build(D((T("length_in"), F(1.0)), (T("inner"), D((T("gpi"), NONE),)))))
    wrapped = {"items": [spec], "length_in": spec.length_in, "n": 1}
    out.append({"input": ["wrapped", D((T("length_in"), F(1.0)), (T("inner"), D((T("gpi"), NONE),)))],
                "expect": canonical_forms(wrapped), "to_jsonable": canonical_json_str(to_jsonable(wrapped)),
                "fields": canonical_json_str(canonicalize_measurement_fields(wrapped))})
    return out


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--canonical":
        with open(sys.argv[2], encoding="utf-8") as f:
            descriptions = json.load(f)
        sys.stdout.write(json.dumps([canonical_forms(build(d)) for d in descriptions], ensure_ascii=True))
        return
    output = output_path(default=DEFAULT_OUTPUT)
    data = {
        "command": COMMAND,
        "python": sys.version.split()[0],
        "measurements": measurement_cases(),
        "multipliers": multiplier_cases(),
        "text": text_cases(),
        "signing": signing_cases(),
        "canonical": canonical_cases(),
        "parsers": parser_cases(),
        "policy": policy_cases(),
        "contracts": contract_cases(),
    }
    write_fixture(data, path=output, sort_keys=True)


if __name__ == "__main__":
    main()
