#!/usr/bin/env python3
"""Writes the expected digests of Python 3.11's str methods and unicodedata
over all of Unicode 14.0, for the tests of core/utils/pystr.

Usage: python3.11 tools/gen_pystr_fixtures.py tests/core/utils/fixtures/pystr_digests.json

Each digest is the SHA-256 of one function's answers for every code point
0..0x10FFFF in order:
  text functions (lower, upper, title, casefold, nfkc): the result's UTF-8
      (lone surrogates as their generalised UTF-8 form), then the byte 0xFF;
  category, bidirectional, decimal_value (-1 for none): the text, then 0xFF;
  predicates: "1" or "0".
"sequences" holds the same text functions over generated strings: the
strings come from a small linear congruential generator over "palette",
which the tests reproduce; its digests cover what depends on neighbouring
characters (final sigma, title case after a cased letter, composition).
"""
import hashlib
import sys
import unicodedata

from json_fixtures import output_path, require_unicode, write_fixture

require_unicode()

TEXT_FUNCTIONS = {
    "lower": str.lower,
    "upper": str.upper,
    "title": str.title,
    "casefold": str.casefold,
    "nfkc": lambda s: unicodedata.normalize("NFKC", s),
}
PREDICATES = {
    "isspace": str.isspace,
    "isalpha": str.isalpha,
    "isalnum": str.isalnum,
    "isdecimal": str.isdecimal,
    "isdigit": str.isdigit,
    "isnumeric": str.isnumeric,
    "has_numeric_value": lambda c: unicodedata.numeric(c, None) is not None,
}
NAMED = {
    "category": unicodedata.category,
    "bidirectional": unicodedata.bidirectional,
    "decimal_value": lambda c: str(unicodedata.decimal(c, -1)),
}

# Letters with and without case, the sigmas, case-ignorable marks and
# punctuation, expanding mappings, compatibility forms, jamo and syllables,
# combining marks in and out of canonical order, spaces, digits, a lone
# surrogate.
PALETTE = [
    0x41, 0x61, 0x5A, 0x7A, 0x20, 0x27, 0x2E, 0x3A, 0x5F, 0x31, 0x09, 0xA0, 0xAD, 0xB2, 0xB5,
    0xC5, 0xDF, 0xE5, 0x130, 0x131, 0x149, 0x1C4, 0x1C5, 0x1C6, 0x1F0, 0x2BC, 0x300, 0x301,
    0x316, 0x327, 0x345, 0x391, 0x3A3, 0x3B1, 0x3C2, 0x3C3, 0x390, 0x1F88, 0x1FB3, 0x1E9E,
    0x2126, 0x212A, 0x212B, 0x2160, 0x2170, 0x24B6, 0x2028, 0x3000, 0xFB01, 0xFF21, 0xFF41,
    0x1100, 0x1161, 0x11A8, 0xAC00, 0xD4DB, 0x0658, 0x0627, 0x0660, 0x200D, 0xFE0F, 0x10400,
    0x10428, 0x1D400, 0x1F600, 0xD800, 0xDC80, 0x0345, 0x0307, 0x0130, 0x03D0, 0x1E9B,
]
SEQUENCE_COUNT = 20000
SEQUENCE_SEED = 12345


def sequences():
    # x = (x * 6364136223846793005 + 1442695040888963407) mod 2**64;
    # each draw takes the high 32 bits.
    x = SEQUENCE_SEED
    mask = (1 << 64) - 1

    def draw(n):
        nonlocal x
        x = (x * 6364136223846793005 + 1442695040888963407) & mask
        return (x >> 32) % n

    for _ in range(SEQUENCE_COUNT):
        length = 1 + draw(12)
        yield "".join(chr(PALETTE[draw(len(PALETTE))]) for _ in range(length))


def encode(text):
    return text.encode("utf-8", "surrogatepass") + b"\xff"


def main():
    path = output_path()
    chars = [chr(cp) for cp in range(0x110000)]
    digests = {}
    for name, f in TEXT_FUNCTIONS.items():
        digests[name] = hashlib.sha256(b"".join(encode(f(c)) for c in chars)).hexdigest()
    for name, f in PREDICATES.items():
        digests[name] = hashlib.sha256(b"".join(b"1" if f(c) else b"0" for c in chars)).hexdigest()
    for name, f in NAMED.items():
        digests[name] = hashlib.sha256(b"".join(encode(f(c)) for c in chars)).hexdigest()
    seqs = list(sequences())
    sequence_digests = {}
    for name, f in TEXT_FUNCTIONS.items():
        sequence_digests[name] = hashlib.sha256(b"".join(encode(f(s)) for s in seqs)).hexdigest()
    sequence_digests["strip"] = hashlib.sha256(b"".join(encode(s.strip()) for s in seqs)).hexdigest()
    document = {
        "command": "python3.11 tools/gen_pystr_fixtures.py tests/core/utils/fixtures/pystr_digests.json",
        "python": sys.version.split()[0],
        "unicode": unicodedata.unidata_version,
        "code_points": digests,
        "sequences": {
            "palette": [f"{cp:04X}" for cp in PALETTE],
            "count": SEQUENCE_COUNT,
            "seed": SEQUENCE_SEED,
            "digests": sequence_digests,
        },
    }
    write_fixture(document, path=path, indent=2)


main()
