"""Writes the table of spec designations: for each input text, what the fit
size and the shaft of a spec record hold after it is assigned, or the
message of the refusal, as Python 3.11 computes them (str.strip(), then
str.lower()). A C++ initializer list of UTF-8 byte strings with their
lengths, so that NULs survive.

Run by the build (tests/CMakeLists.txt):
    python3 tools/gen_designation_table.py <output .inc>
"""

from json_fixtures import output_path, require_unicode, write_text

require_unicode()

PLACEHOLDERS = {"-", "?", "n/a", "na", "none", "tbd", "unknown"}


def fit_size(value):
    if value is None:
        return None
    if not isinstance(value, str):
        raise ValueError("Fit size must be a string or null")
    text = value.strip().lower()
    if not text or text in PLACEHOLDERS:
        raise ValueError("Fit size must be a known, nonblank designation")
    return text


def shaft(value):
    if not isinstance(value, str) or not value.strip():
        raise ValueError("Shaft designation is required")
    return value.strip().lower()


WHITE_SPACE = [chr(c) for c in range(0x110000) if chr(c).isspace()]
assert len(WHITE_SPACE) == 29, len(WHITE_SPACE)

INPUTS = (
    [ws + "Large" + ws for ws in WHITE_SPACE]
    + [ws for ws in WHITE_SPACE]
    + [
        " 8-32 ", "Small", "large", " 11/32 ", "5/16", "0.246", "n.a.", "X10  ", "  Spine 400 ",
        "", "   ", "N/A", "n/a", " TBD", "tbd", "NONE", "None", "Unknown", "unknown", "?", "-", "NA", " na ",
        "\u00a0N/A\u3000", "\tTBD\n", "- ", "--", "??", "n / a",
        "\u200bx", "x\u200b", "\ufeffx", "\u0000abc", "ab\u0000c", "\u0000",
        "\u0130stanbul", "\u0391\u03a3", "\u039f\u0394\u039f\u03a3 \u0391", "\u1e9e", "\u01c5", "\u2126",
        "\u212a", "\ufb03", "\u00c4b", "large\t", "350",
    ]
)


def cxx(text):
    data = text.encode("utf-8")
    return 'std::string("%s", %d)' % ("".join("\\x%02x" % b for b in data), len(data))


def outcome(fn, text):
    try:
        return "true", cxx(fn(text))
    except ValueError as e:
        return "false", cxx(str(e))


def main():
    rows = []
    for text in INPUTS:
        fit_ok, fit = outcome(fit_size, text)
        shaft_ok, sh = outcome(shaft, text)
        rows.append("    {%s, %s, %s, %s, %s}," % (cxx(text), fit_ok, fit, shaft_ok, sh))
    write_text("// Written by tools/gen_designation_table.py: (text, fit size stored, fit size or message,\n"
               "// shaft stored, shaft or message).\n" + "\n".join(rows) + "\n", output_path())


if __name__ == "__main__":
    main()
