"""What the fixture and table generators under tools/ share.

- The refusals of a wrong toolchain: `require_python` (3.11),
  `require_unicode` (Unicode 14.0.0, Python 3.11's), `require_pydantic`
  (pydantic 2.13.4) and `require_pydantic_core`; each exits with a message
  naming what it found.
- The value encoder `encode`: Python values as JSON, with one-key objects
  for what JSON cannot hold: {"$int": "123..."} (beyond 2**53),
  {"$float": repr}, {"$bytes": hex}, {"$tuple": [...]}, {"$set": [...]},
  {"$enum": [type, member]}, {"$model": [type, {set fields}]},
  {"$uuid": "..."}, {"$datetime": iso}, {"$date": iso} and
  {"$dict": [[key, value], ...]} for a mapping whose keys are not plain texts.
- The fixture writer `write_fixture` and the table writer `write_text`:
  the output path from the command line, "-" for standard output, "\n" line
  ends.
- The texts, read and refused, on which both JSON readers are recorded
  (Python's json.loads in tools/gen_pyjson_fixtures.py, the validation
  layer's reader in tools/gen_json_io_fixtures.py).
"""
import datetime
import enum
import json
import sys
import uuid

PYTHON = (3, 11)
UNICODE = "14.0.0"
PYDANTIC = "2.13.4"


def require_python():
    """Exits unless this is Python 3.11."""
    if sys.version_info[:2] != PYTHON:
        sys.exit(f"Python 3.11 expected, found {sys.version.split()[0]}")


def require_unicode():
    """Exits unless this is Python 3.11 with its Unicode 14.0.0 database."""
    require_python()
    import unicodedata
    if unicodedata.unidata_version != UNICODE:
        sys.exit(f"Unicode {UNICODE} expected, found {unicodedata.unidata_version}")


def require_pydantic():
    """Exits unless this is Python 3.11 with pydantic 2.13.4; returns pydantic."""
    require_python()
    try:
        import pydantic
    except ImportError:
        sys.exit("pydantic is not installed")
    if pydantic.VERSION != PYDANTIC:
        sys.exit(f"pydantic {PYDANTIC} expected, found {pydantic.VERSION}")
    return pydantic


def require_pydantic_core():
    """Exits unless pydantic 2.13.4's pydantic_core is found; returns it."""
    require_pydantic()
    import pydantic_core
    return pydantic_core


def encode(v):
    """`v` as JSON, tagged where JSON cannot hold it (see above)."""
    if isinstance(v, enum.Enum):
        return {"$enum": [type(v).__name__, v.name]}
    if v is None or isinstance(v, (bool, str)):
        return v
    if isinstance(v, int):
        if -(2**53) < v < 2**53:
            return v
        return {"$int": str(v)}
    if isinstance(v, float):
        return {"$float": repr(v)}
    if isinstance(v, bytes):
        return {"$bytes": v.hex()}
    if isinstance(v, tuple):
        return {"$tuple": [encode(x) for x in v]}
    if isinstance(v, list):
        return [encode(x) for x in v]
    if isinstance(v, (set, frozenset)):
        return {"$set": [encode(x) for x in v]}
    if hasattr(type(v), "model_fields") and hasattr(v, "model_fields_set"):
        return {"$model": [type(v).__name__,
                           {k: encode(x) for k, x in v.__dict__.items() if k in v.model_fields_set}]}
    if isinstance(v, uuid.UUID):
        return {"$uuid": str(v)}
    if isinstance(v, datetime.datetime):
        return {"$datetime": v.isoformat()}
    if isinstance(v, datetime.date):
        return {"$date": v.isoformat()}
    if isinstance(v, dict):
        if all(isinstance(k, str) for k in v) and not any(k.startswith("$") for k in v):
            return {k: encode(x) for k, x in v.items()}
        return {"$dict": [[encode(k), encode(x)] for k, x in v.items()]}
    raise TypeError(f"cannot encode {type(v).__name__}")


def output_path(usage=None, default=None):
    """The output named by the command line's one argument; `default` without
    one, or exits with `usage` when there is no default."""
    if len(sys.argv) == 2:
        return sys.argv[1]
    if len(sys.argv) == 1 and default is not None:
        return default
    sys.exit(usage if usage is not None else f"usage: {sys.argv[0]} OUTPUT")


def write_text(text, path):
    """Writes `text` to `path` ("-": standard output) with "\n" line ends, in
    UTF-8 (ASCII text stays ASCII)."""
    if path == "-":
        sys.stdout.write(text)
        return
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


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


def fixture_text(doc, indent=1, ensure_ascii=True, sort_keys=False):
    """The text of a fixture: json.dumps with these options, and a line end."""
    return json.dumps(doc, indent=indent, ensure_ascii=ensure_ascii, sort_keys=sort_keys) + "\n"


def write_fixture(doc, usage=None, path=None, default=None, indent=1, ensure_ascii=True, sort_keys=False):
    """Writes `doc` as a fixture's text to `path`, or to the file the
    command line names (see `output_path`; "-" for standard output)."""
    if path is None:
        path = output_path(usage, default)
    write_text(fixture_text(doc, indent, ensure_ascii, sort_keys), path)
