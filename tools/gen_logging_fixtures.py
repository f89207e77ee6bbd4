#!/usr/bin/env python3
"""Writes the answers of a Python 3.11 model of the log redaction, the event
line and the value tools, for the tests of core/logging and core/utils.

Usage: python3.11 tools/gen_logging_fixtures.py tests/core/logging/fixtures/reference_cases.json
       python3.11 tools/gen_logging_fixtures.py -      (to standard output)

The model is written from the behaviour the system promises: the bearer
pattern with Python's re, the nine secret key names compared after
str.lower(), event lines of str() values in sorted name order, and the value
tools over str methods, float(), json.loads, datetime.strptime and
fnmatch.fnmatchcase. Its two deliberate differences from a plain Python
reading: the integer and float steps of auto_cast take ASCII digits only,
and the integer step has no digit limit.
"""
import datetime
import fnmatch
import json
import re
import sys

from json_fixtures import output_path, require_python, write_fixture

require_python()

COMMAND = "python3.11 tools/gen_logging_fixtures.py tests/core/logging/fixtures/reference_cases.json"

TOKEN_RE = re.compile(r"(?i)\b(bearer\s+)[^\s]+")
SECRET_KEYS = {"secret", "password", "passwd", "token", "authorization", "apikey", "license_key", "auth", "api_key"}

TEXTS = [
    "Authorization: Bearer abc.def", "bearer tok, more words", "bearer a and BEARER b", "BeArEr x",
    "xbearer tok", "bearer:tok", "ends with bearer", "bearer   ", "bearer bearer tok", "_bearer tok",
    "-bearer tok", "1bearer tok", "\u00e9bearer tok", "\u00b2bearer tok", "\u20acbearer tok", "\u0663bearer x",
    "bearer\u00a0tok", "bearer\x1ftok", "bearer\x1ctok", "bearer\x85tok x", "bearer\u3000tok", "bearer\u2028tok",
    "bearer \u200btok", "bearer\ttok\nbearer\r\ntok2", "bearer\x0btok", "(bearer tok)", "bearer t\u00e9k\u00e9n end",
    "bearers tok", "b\u0435arer tok", "bearer \ud800x", "", "no token here", "\u212aey bearer k",
    "bearer tok bearer", "bearer\n", "tokens: bearer a bearer b bearer",
]

KEYS = [
    "Password", "API_KEY", "apiKey", "Authorization", "TOKEN", "TO\u212aEN", "secret", "SECRET", "passwd",
    "license_key", "LICENSE_KEY", "auth", "Auth", "api_key", "APIKEY", "api-key", "x_api_key", "access_token",
    "auth_token", "bearer", " token", "token ", "tokens", "user", "", "pass\u0131wd", "\u0130token",
    "AP\u0130KEY", "Secret\u0307", "\u00dfecret",
]

EVENTS = [
    ("db.schema.inspected", {}),
    ("e", {"b": 2, "a": "x y"}),
    ("e", {"a": 2, "B": 1}),
    ("", {"a": 1}),
    ("e", {"a": None, "b": True, "c": False}),
    ("e", {"f": 1e16, "g": 0.5, "h": 1e-05, "i": -0.0, "j": 1.0, "k": 123456789012345678901234567890}),
    ("e", {"m": {"k": "v", "n": [1, "two", None, 2.5, {"x": True}]}, "l": []}),
    ("e", {"q": "it's", "r": "say \"hi\"", "s": "both ' and \"", "t": ["it's", "a\nb", "\u00e9", "\x7f"]}),
    ("e", {"\u00e9": 1, "z": 2, "Z": 3, "_": 4, "a=b": "c=d"}),
    ("multi", {"text": "line1\nline2", "inf": float("inf"), "nan": float("nan")}),
]

AUTO_CAST = [
    " Yes ", "OFF", "y", "n", "T", "On", "1", "0", "+5", "-007", "1.0", "1e3", "1_000", "1__0", "_1", "1_", "1_.5",
    "nan", "-inf", "Infinity", "+nan", "null", "[1, 2]", '"quoted"', '{"a": [true, 1.5]}', "-", "+", " x ", "   ",
    "", "\u00b2", "\u0663", "\u0661\u0662", "1.5\u0663", "\u00a0 12 \u2003", "\u1680true\u3000", "1e400",
    "123456789012345678901234567890", "9" * 5000, "0x10", "1,5", "NaN", "NAN", "True", "none", ".5", "5.", "--5",
    "+-5", "1e", "1e+5", " 7 ", "\x1c1\x1f", "\u0130", "[1,]", "\"\\ud800\"", "[" * 50000,
]

TIMES = [
    "7:05:09", "07:05:09", "23:59:59", "0:0:0", "24:00:00", "07:05", "07:05:00:00", " 07:05:09", "07:05:09 ",
    "07:05:60", "07:05:61", "07:05:62", "07:60:00", "7:5:9", "007:05:09", "07:05:090", "\u0660\u0667:\u0660\u0665:\u0660\u0669",
    "12:34:5x", "", "ab", "19:7:8", "2:30:00", "20:30:00", "2:3", "23:5960",
]

NORMALIZE = [None, "", "MiXed", "  MiXed  ", "\u00a0X\u3000", "STRASSE", "\u0130I", "\u03a3A\u03a3"]

PRETTY = ["max_speed_2x", " first__NAME ", "it's_a_name", "\u00e9t\u00e9_x", "ABC", "a1b2_c3", "_lead", "trail_",
          "x__", "o'neil_id", "\u01c4a_b", "\u00dfx_y", "\ufb01x"]

FNMATCH = [
    ("a.txt", "*.txt"), ("a.TXT", "*.txt"), ("notatxt", "*txt"), (".hidden", "*"), ("", "*"), ("abc", "a?c"),
    ("ac", "a?c"), ("a[b", "a[b"), ("a[b", "a[b*"), ("ab", "a[!c]"), ("ac", "a[!c]"), ("a]", "a[]]"),
    ("a-", "a[a-]"), ("b", "[a-c]"), ("d", "[a-c]"), ("-", "[-a]"), ("b", "[c-a]"), ("x", "[!]"),
    ("!", "[!]"), ("a", "[!]a]"), ("]", "[!]a]"), ("\\", "[\\]"), ("^", "[^]"), ("a", "[^a]"), ("&", "[&&]"),
    ("c", "[a-c-e]"), ("-", "[a-c-e]"), ("d", "[a-c-e]"), ("x.tar.gz", "*.gz"), ("x.gz.tar", "*.gz"),
    ("\u00e9.txt", "?.txt"), ("aaa", "*a*a*a*"), ("aa", "*a*a*a*"), ("a/b", "a*"), ("a.txt", "*.[tT]xt"),
    ("a.txt", "**.txt"), ("[x]", "[[]x]"), ("a", "[z-a]"), ("a", "[!z-a]"),
]


def unlimited_str(i):
    sys.set_int_max_str_digits(0)
    try:
        return str(i)
    finally:
        sys.set_int_max_str_digits(4300)


def describe(v):
    if isinstance(v, int) and not isinstance(v, bool):
        return {"int": unlimited_str(v), "type": "int"}
    return {"repr": repr(v), "type": type(v).__name__}


def error(e):
    return {"error": type(e).__name__, "message": str(e)}


_TRUE = {"y", "yes", "t", "true", "on"}
_FALSE = {"n", "no", "f", "false", "off"}


def auto_cast(v):
    if not isinstance(v, str):
        return v
    s = v.strip()
    if not s:
        return ""
    low = s.lower()
    if low in _TRUE:
        return True
    if low in _FALSE:
        return False
    if re.fullmatch(r"[+-]?[0-9]+", s, re.ASCII):
        sys.set_int_max_str_digits(0)
        try:
            return int(s)
        finally:
            sys.set_int_max_str_digits(4300)
    if s.isascii():
        try:
            return float(s)
        except ValueError:
            pass
    try:
        return json.loads(s)
    except (ValueError, RecursionError):
        pass
    return v


def to_time(value):
    if isinstance(value, datetime.time):
        return value
    if not isinstance(value, str):
        raise ValueError(f"Invalid time value: {value}")
    return datetime.datetime.strptime(value, "%H:%M:%S").time()


def guarded(f, x):
    try:
        return describe(f(x))
    except Exception as e:  # noqa: BLE001 - every refusal is recorded
        return error(e)


# Errors as the crash report and its context file print them: str() of the
# error, which for a KeyError is the repr of its key.
RAISED = [
    ("KeyError", "missing key"), ("KeyError", "it's"), ("KeyError", 'say "hi"'), ("KeyError", "a\nb"),
    ("KeyError", "\u00e9"), ("ValueError", "missing key"), ("RuntimeError", "it's"),
]


def raised_case(type_name, message):
    e = {"KeyError": KeyError, "ValueError": ValueError, "RuntimeError": RuntimeError}[type_name](message)
    return {"type": type_name, "message": message, "str": str(e),
            "report": f"{type_name}: {e}\n", "context": json.dumps(str(e), ensure_ascii=False)}


def cut(s):
    return s if len(s) <= 200 else {"repeat": s[0], "count": len(s)}


def main():
    path = output_path(__doc__)
    doc = {
        "command": COMMAND,
        "sanitize_text": [{"in": t, "out": TOKEN_RE.sub(r"\1***REDACTED***", t)} for t in TEXTS],
        "secret_keys": [{"key": k, "redacted": k.lower() in SECRET_KEYS} for k in KEYS],
        "format_event": [
            {"event": e, "context": json.dumps(c, allow_nan=True), "context_repr": repr(c),
             "out": " ".join([e] + [f"{k}={v}" for k, v in sorted(c.items())])}
            for e, c in EVENTS
        ],
        "auto_cast": [dict({"in": cut(t)}, **guarded(auto_cast, t)) for t in AUTO_CAST],
        "to_time": [dict({"in": t}, **guarded(to_time, t)) for t in TIMES],
        "string_normalize": [{"in": s, "out": "" if not s else s.strip().lower()} for s in NORMALIZE],
        "pretty_name": [{"in": s, "out": s.strip().lower().replace("_", " ").title()} for s in PRETTY],
        "fnmatch": [{"name": n, "pattern": p, "match": fnmatch.fnmatchcase(n, p)} for n, p in FNMATCH],
        "raised": [raised_case(t, m) for t, m in RAISED],
    }
    write_fixture(doc, path=path)


main()
