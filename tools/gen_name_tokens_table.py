"""Writes the table of catalog name tokens: about 2,000 generated names and
the tokens each gives under the catalog name comparison's tokeniser, as
Python 3.11 computes them (unicodedata, str.casefold, re). A C++
initializer list of UTF-8 byte strings with their lengths.

Run by the build (tests/CMakeLists.txt):
    python3 tools/gen_name_tokens_table.py <output .inc>
"""
import re
import unicodedata

from json_fixtures import output_path, require_unicode, write_text

require_unicode()

TOKEN_RE = re.compile(r"[^\w]+")


def is_digit(ch):
    return ch is not None and ch.isdigit()


def tokens(name):
    # 1. NFKC, then full case folding, not normalised again.
    folded = unicodedata.normalize("NFKC", name).casefold()
    pieces = []
    for i, ch in enumerate(folded):
        # 2. The first letter of the category; the neighbours.
        kind = unicodedata.category(ch)[0]
        prev = folded[i - 1] if i > 0 else None
        nxt = folded[i + 1] if i + 1 < len(folded) else None
        # 3. Punctuation attached to a number.
        attached = kind == "P" and (
            is_digit(prev) or (is_digit(nxt) and (prev is None or prev.isspace() or prev.isalpha())))
        # 4. The emitted piece.
        if attached:
            pieces.append(" numpunct%x " % ord(ch))
        elif kind in ("Z", "P"):
            pieces.append(" ")
        else:
            pieces.append(ch)
    # 5. Runs of non-word characters become one space; split at the spaces.
    return [t for t in TOKEN_RE.sub(" ", "".join(pieces)).split(" ") if t]


# The alphabet of the generated names: ASCII letters, digits, punctuation
# and symbols; Latin-1; full-width forms; Arabic-Indic and other digits;
# superscripts and fractions; combining marks; letters whose folding grows
# or decomposes; separators and controls that are or are not whitespace.
PALETTE = (
    list("AaBbZz09 5.-/,()%+_:#'&") +
    ["\u00c0", "\u00e9", "\u00f1", "\u00d8", "\u00b5", "\u00aa", "\u00b7", "\u00bd", "\u00b2", "\u00b9",
     "\u00a0", "\u00ad", "\u00bf", "\u00a7",
     "\uff21", "\uff41", "\uff10", "\uff15", "\uff0e", "\uff0d", "\u3000",
     "\u0660", "\u0665", "\u06f4", "\u0966", "\u0e53", "\u066b", "\u060c",
     "\u2070", "\u2075", "\u2082", "\u2153", "\u2160", "\u2467", "\u1369", "\u3007",
     "\u0301", "\u0308", "\u0307", "\u0327", "\u20dd",
     "\u00df", "\u1e9e", "\u0130", "\u0131", "\ufb01", "\ufb03", "\u0149", "\u01c4", "\u03a3", "\u03c2",
     "\u2126", "\u212a", "\u1f88", "\u0587", "\uac00",
     "\u001c", "\u001f", "\u0085", "\u2028", "\u200b", "\u200d", "\u2009", "\u0009", "\u000a",
     "\u2012", "\u2014", "\u2018", "\u201d", "\u2026", "\u00ab", "\u300c", "\u2044", "\u00d7",
     "\ud800", "\U0001d7d8", "\U00010107", "\U0001f600"]
)

# Whole names around the hard spots, before the generated ones.
FIXED = [
    "Hunter 2.5", "Hunter 25", "X-10", "Pro-Line", "-5", "5%", "1/2", "(5)", "2+5", "x..5", "Model_A",
    "Stra\u00dfe", "\uff12.\uff15", "---", "", "   ", "\u0130stanbul", "\ufb01ne", "a\u001cb", "a\u00a0b",
    "a\u200bb", "\u0661.\u0662", "x\u00b2.5", "5.\u0301", "1,000.50", "v.2", "-.5", ".5.", "5..", "a-5-b",
    "\u00bd.2", "\u2160.5", "A\u0308.5", "\u2167-8", "\u00aa.1", "\u2075.\u2076", "5\u00b7", "x_5",
    "x\u200b.5", "x\u00a0.5", "x\u001c.5", "x\u0085.5", "\u0130.5", "\u0307.5", "\u00df-5", "\ufb01.5",
    "\ud800.5", "5.\ud800", "\U0001f600.5", "\u00b5.5",
]

NAME_COUNT = 2000
SEED = 20261226


def generated():
    # x = (x * 6364136223846793005 + 1442695040888963407) mod 2**64; each
    # draw takes the high 32 bits.
    x = SEED
    mask = (1 << 64) - 1

    def draw(n):
        nonlocal x
        x = (x * 6364136223846793005 + 1442695040888963407) & mask
        return (x >> 32) % n

    names = list(FIXED)
    while len(names) < NAME_COUNT:
        length = 1 + draw(10)
        names.append("".join(PALETTE[draw(len(PALETTE))] for _ in range(length)))
    return names


def cxx(text):
    data = text.encode("utf-8", "surrogatepass")
    return 'std::string_view("%s", %d)' % ("".join("\\x%02x" % b for b in data), len(data))


# Plain string views in three flat arrays: a table of std::string rows takes
# the compiler minutes to build, these a moment.
def main():
    names, counts, all_tokens = [], [], []
    for name in generated():
        names.append("    " + cxx(name) + ",")
        found = tokens(name)
        counts.append(str(len(found)))
        all_tokens.extend("    " + cxx(t) + "," for t in found)
    write_text("// Written by tools/gen_name_tokens_table.py: the names, how many tokens each\n"
               "// has, and all their tokens one name after another.\n"
               + "constexpr std::string_view kGeneratedNames[] = {\n" + "\n".join(names) + "\n};\n"
               + "constexpr std::size_t kGeneratedTokenCounts[] = {\n    " + ", ".join(counts) + "\n};\n"
               + "constexpr std::string_view kGeneratedTokens[] = {\n" + "\n".join(all_tokens) + "\n};\n",
               output_path())


if __name__ == "__main__":
    main()
