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
]


def read_case(text):
    case = {"text": text}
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
    }
    write_fixture(doc, __doc__)


main()
