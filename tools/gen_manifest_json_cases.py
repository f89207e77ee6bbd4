#!/usr/bin/env python3
"""Writes what Python's json module makes of a set of JSON texts put into a
manifest, the oracle of the manifest reader's tests:

    python3.11 tools/gen_manifest_json_cases.py \
        tests/core/install_preflight/resources/fixtures/manifest_json_cases.json

Each case puts TEXT in place of one member's value ("format_version" or
"target_version") of an otherwise sound manifest and records the verdict of
the loader's steps after the digest test, as Python computes them:
  "json"  - json.loads refuses the document ("Manifest is not valid JSON");
  "scope" - it reads, but the member fails its rule ("format_version" == 2,
            "target_version" a str): "Unexpected manifest format or scope";
  "ok"    - the member passes; for "target_version" the value is recorded.
Texts that Python reads but the manifest reader refuses on purpose (NaN,
Infinity and lone surrogate escapes) carry "deviation": "refused".
"""

import json

from json_fixtures import output_path, require_python, write_fixture

require_python()

FORMAT_VERSION = [
    "2", "2.0", "2e0", "20E-1", "0.2e1", "2.000000000000000001", "-2", "02", "2.", ".2", "+2",
    "0x2", "2e", "2e+", "-", "--2", "true", "false", "null", "\"2\"", "[2]", "{}",
    "1e999", "-0", "18446744073709551618", "-9223372036854775809", "2 2", "2,", "",
    " \t\r\n2\n", "\f2", "NaN", "Infinity", "-Infinity", "nul", "True", "2/**/",
]
TARGET_VERSION = [
    "\"2.1.0\"", "\"\"", "\"\\u00e9\\n\\t\\/\\\\\\\"\\b\\f\\r\"", "\"\\ud83d\\ude00\"", "\"\\u0000\"",
    "\"caf\u00e9\"", "\"\\x41\"", "\"\\u12\"", "\"\\uZZZZ\"", "'single'", "\"tab\there\"",
    "\"line\nbreak\"", "\"unterminated", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\"", "2",
    "[\"a\",]", "[\"a\" \"b\"]", "{\"a\":1,}", "{\"a\" 1}", "{1:2}", "[[[[[[[[[[\"deep\"]]]]]]]]]]",
    "{\"a\":1,\"a\":2}", "\"\\u00E9\"",
]
DEVIATIONS = {"NaN", "Infinity", "-Infinity", "\"\\ud800\"", "\"\\udc00\"", "\"\\ud800\\u0041\""}

TEMPLATE = ('{"format": "vxl-installer-migration-resources", "format_version": %s, '
            '"target_version": %s, "trees": {}, "payload": {}}')


def verdict(member, text):
    document = TEMPLATE % ((text, '"v"') if member == "format_version" else ("2", text))
    try:
        value = json.loads(document)[member]
    except ValueError:
        return {"verdict": "json"}
    if member == "format_version":
        return {"verdict": "ok" if value == 2 else "scope"}
    if not isinstance(value, str):
        return {"verdict": "scope"}
    return {"verdict": "ok", "value": value}


def main():
    path = output_path()
    cases = []
    for member, texts in (("format_version", FORMAT_VERSION), ("target_version", TARGET_VERSION)):
        for text in texts:
            case = {"member": member, "text": text}
            case.update(verdict(member, text))
            if text in DEVIATIONS:
                case["deviation"] = "refused"
                case.pop("value", None)
            cases.append(case)
    out = {"command": "python3.11 tools/gen_manifest_json_cases.py "
                      "tests/core/install_preflight/resources/fixtures/manifest_json_cases.json",
           "cases": cases}
    write_fixture(out, path=path, indent=2)


if __name__ == "__main__":
    main()
