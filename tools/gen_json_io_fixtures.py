#!/usr/bin/env python3
"""Writes pydantic_core's answers of its JSON reader (pydantic 2's, jiter) for
the tests of core/utils/validation/json_io.

Usage: python3.11 tools/gen_json_io_fixtures.py tests/core/utils/validation/fixtures/json_io_cases.json
       python3.11 tools/gen_json_io_fixtures.py -      (to standard output)

"reads": each text of tools/json_fixtures.py and a few more with repr() of
pydantic_core.from_json(text) and its type name, or str() of the ValueError
it raises. "pydantic_core": the version that answered.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from json_fixtures import TEXTS, require_pydantic_core, write_fixture  # noqa: E402

pydantic_core = require_pydantic_core()

COMMAND = "python3.11 tools/gen_json_io_fixtures.py tests/core/utils/validation/fixtures/json_io_cases.json"

MORE = [
    '{"a": tru}', '{"a": 01}', '{"a": 1.}', '{"a": -}', '{"a": 1e}', '{"a": [1,]}', '{"a": "\\ud83d\\u0041"}',
    '{"a": "\\uD83D"}', '{"a": Infinit}', '"\\ud800\\n"', '"\\ud800\\', '"\\u00', '-Inf', '-Infinity',
    '[' * 201 + ']' * 201, '[' * 202 + ']' * 202, '{"a":' * 300, '[1,2', '{"a":1}}',
    # the sign counts towards the 4300 characters of an integer; a fraction does not
    '-' + '7' * 4299, '-' + '7' * 4300, '7' * 4300 + '.5', '7' * 4301 + '.5', '[' + '7' * 4301 + ']',
    # the depth counts values held in containers: 201 empty arrays are read, 201 holding a value are not
    '[' * 201 + '1' + ']' * 201, '[' * 200 + '1' + ']' * 200, '[' * 201 + '[]' + ']' * 201, '[' * 201,
    '{"a":' * 200 + '{}' + '}' * 200, '{"a":' * 201 + '1' + '}' * 201, '{"a":' * 201, '{"a":' * 202,
    '[' * 200 + '{"a":1}' + ']' * 200, '[' * 200 + '{}' + ']' * 200, '[' * 201 + ' \n 1' + ']' * 201,
    # an overflowing number is inf or 0.0 by its value, not by the sign of its exponent
    '1' + '0' * 400 + 'e-1', '-1' + '0' * 400 + 'e-1', '1' + '0' * 400 + 'e-500', '0.' + '0' * 400 + '1e300',
    '0.' + '0' * 400 + '1e500', '0.' + '0' * 400 + '1', '1e-400', '-1e-400', '1e400', '1' + '0' * 300 + 'e10',
    '0' + '.' + '0' * 320 + '1', '1' + '0' * 200 + '.' + '0' * 200 + 'e-530', '1e-99999999999999999999999',
    '1e99999999999999999999999', '0e99999999999999999999999',
]

# Texts that are not UTF-8: a bad byte in a string is placed by its offset in
# the decoded string, and a fault found before the closing quote wins.
BYTE_TEXTS = [
    b'"\xed\\', b'"\xed', b'"a\xedb"', b'"\xc3"', b'"\xf0\x9f\x98"', b'"\xe2\x82"xx', b'"\\n\xed"',
    b'"ab\\n\xed"', b'"\xed\\n"', b'"\\u00e9\\u00e9\xed"', b'"\\ud83d\\ude00\xedx"', b'"\xedx\\',
    b'"\xed\\q', b'"\xed\\u12', b'"\xed\x01"', b'"\xed\\ud800"', b'  "\\t\\t\xed"', b'["\xed"',
    b'"\xf0\x9f\x98\x80\xed"', b'"\\n\xf0\x9f\x98\x80\xed\\n"', b'{"\xff": 1}', b'{"a": "\xed\xa0\x80"}',
    b'"\xc0\x80"', b'"\xf4\x90\x80\x80"', b'"\xe0\x80\x80"',
]


def read_case(text):
    case = {"hex": text.hex()} if isinstance(text, bytes) else {"text": text}
    try:
        v = pydantic_core.from_json(text)
        case.update({"repr": repr(v), "type": type(v).__name__})
    except ValueError as e:
        case["error"] = str(e)
    return case


def main():
    doc = {
        "command": COMMAND,
        "pydantic_core": pydantic_core.__version__,
        "reads": [read_case(t) for t in TEXTS + MORE],
        "byte_reads": [read_case(t) for t in BYTE_TEXTS],
    }
    write_fixture(doc, __doc__)


main()
