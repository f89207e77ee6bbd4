#!/usr/bin/env python3
"""Writes Python 3.11's answers of json.loads and json.dumps for the tests of
core/utils/pyjson.

Usage: python3.11 tools/gen_pyjson_fixtures.py tests/core/utils/fixtures/pyjson_cases.json
       python3.11 tools/gen_pyjson_fixtures.py -      (to standard output)

"loads": each text with repr() of json.loads(text) and its type name, or the
error's type name and str(). "validation": the same for pydantic_core's JSON
reader (pydantic 2's, jiter), for the texts of "loads" and a few more. "dumps": json.dumps(json.loads(text), **options)
for JSON-described inputs, or the error.
"""
import json
import sys

if sys.version_info[:2] != (3, 11):
    sys.exit(f"Python 3.11 expected, found {sys.version.split()[0]}")

COMMAND = "python3.11 tools/gen_pyjson_fixtures.py tests/core/utils/fixtures/pyjson_cases.json"

LOADS = [
    # values
    '0', '-0', '12', '-7', '1.5', '-0.0', '1e5', '1E-2', '1.25e+3', '1e400', '-1e400', '1e-400',
    '123456789012345678', '1234567890123456789', '-9223372036854775808', '9223372036854775808',
    '12345678901234567890123456789012345678901234567890', '1' * 4300, '1' * 4301, '-' + '2' * 4301,
    '0.1', '2.5e-7', '1e16', '100000000000000000000.0',
    'NaN', 'Infinity', '-Infinity', 'null', 'true', 'false',
    '"text"', '"\\u00e9\\ud83d\\ude00"', '"\\ud800"', '"\\udc00x"', '"\\ud83d\\u0041"', '"\\ud83d\\"',
    '"a\\"b\\\\c\\/d\\b\\f\\n\\r\\t"', '"\u00e9\U0001f600"', '"\x7f"',
    '[]', '{}', '[1, [2, [3]], {"a": null}]', ' \t\n\r [ 1 , 2 ] \n',
    '{"a": 1, "b": 2, "a": 3}', '{"k": {"k": {"k": []}}}', '{"1": 1, "01": 2}',
    # errors
    '', ' ', '\ufeff1', 'x', '-', '+1', '.5', '01', '1.', '1e', '1e+', '1.e5', '-x', 'nul', 'tru', 'NaNa',
    '[', '[1', '[1,', '[1,]', '[1 2]', '[,1]', ']', '{', '{"a"', '{"a":', '{"a" 1}', '{"a":1,}', '{1:2}',
    "{'a':1}", '{"a":1 "b":2}', '{"a":1}}', '[1]]', '"abc', '"a\x01"', '"a\nb"', '"\\x"', '"\\u12"', '"\\u0041',
    '"\\u004g"', '"\\ud800\\u12"', '"\\', 'nan', 'inf', '1 2', '\n\n  {"a": x}', '"\u00e9" x', '{"\u00e9": [1,}',
    '[' * 900 + ']' * 900, '[' * 1100 + ']' * 1100, '{"a":' * 1100,
]

VALIDATION_EXTRA = [
    '{"a": tru}', '{"a": 01}', '{"a": 1.}', '{"a": -}', '{"a": 1e}', '{"a": [1,]}', '{"a": "\\ud83d\\u0041"}',
    '{"a": "\\uD83D"}', '{"a": Infinit}', '"\\ud800\\n"', '"\\ud800\\', '"\\u00', '-Inf', '-Infinity',
    '[' * 201 + ']' * 201, '[' * 202 + ']' * 202, '{"a":' * 300, '[1,2', '{"a":1}}',
]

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


def validation_case(text):
    import pydantic_core

    case = {"text": text}
    try:
        v = pydantic_core.from_json(text)
        case.update({"repr": repr(v), "type": type(v).__name__})
    except ValueError as e:
        case.update({"error": "JSONDecodeError", "message": str(e)})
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
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    doc = {
        "command": COMMAND,
        "loads": [loads_case(t) for t in LOADS],
        "validation": [validation_case(t) for t in LOADS + VALIDATION_EXTRA],
        "dumps": [dumps_case(t, o) for t in DUMPS_INPUTS for o in DUMPS_OPTIONS],
    }
    text = json.dumps(doc, indent=1, ensure_ascii=True) + "\n"
    if sys.argv[1] == "-":
        sys.stdout.write(text)
    else:
        with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
            f.write(text)


main()
