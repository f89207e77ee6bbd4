"""Writes the table of catalog name normalisations: for each input name,
Python's s.strip().lower(), as a C++ initializer list of UTF-8 byte strings.

Run by the build (tests/CMakeLists.txt):
    python3 tools/gen_catalog_name_table.py <output .inc>
"""

from json_fixtures import output_path, require_unicode, write_text

require_unicode()

NAMES = [
    "  Example Maker ",
    "\u00a0Maker\u00a0",
    "\u1680Maker\u1680",
    "\u001cMaker\u001d",
    "\u0085Maker\u2028",
    "\u3000Maker\u205f",
    "\u200bMaker",
    "\u0391\u03a3",
    "\u039f\u0394\u039f\u03a3 \u0391",
    "\u0130stanbul",
    "Stra\u00dfe",
    "STRASSE",
    "\u01c5ungla",
    "\u1e9e",
    "\ufb03",
    "",
    "   ",
    "x10 ",
    "X10",
]


def cxx(text):
    return '"' + "".join("\\x%02x" % b for b in text.encode("utf-8")) + '"'


def main():
    rows = ["    {std::string(%s, %d), std::string(%s, %d)}," % (
        cxx(s), len(s.encode("utf-8")), cxx(s.strip().lower()), len(s.strip().lower().encode("utf-8")))
        for s in NAMES]
    write_text("// Written by tools/gen_catalog_name_table.py: (name, name.strip().lower()).\n"
               + "\n".join(rows) + "\n", output_path())


if __name__ == "__main__":
    main()
