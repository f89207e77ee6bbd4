"""What the fixture scripts of the two JSON readers share: the texts, read and
refused, on which both are recorded (Python's json.loads in
tools/gen_pyjson_fixtures.py, the validation layer's reader in
tools/gen_json_io_fixtures.py), and the writing of a fixture.
"""
import json
import sys

TEXTS = [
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


def write_fixture(doc, usage):
    """Writes `doc` as a fixture's text to the file the script's one argument
    names, or to standard output for "-"; exits with `usage` without one."""
    if len(sys.argv) != 2:
        sys.exit(usage)
    text = json.dumps(doc, indent=1, ensure_ascii=True) + "\n"
    if sys.argv[1] == "-":
        sys.stdout.write(text)
        return
    with open(sys.argv[1], "w", encoding="ascii", newline="\n") as f:
        f.write(text)
