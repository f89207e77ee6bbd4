// Python 3.11's str methods and unicodedata facts: named cases, digests of
// every answer over all of Unicode 14.0 against a fixture written by
// tools/gen_pystr_fixtures.py, and a live comparison with python3.11.

#include "core/utils/pystr.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/platform/sha256.hpp"
#include "core/utils/json.hpp"
#include "core/utils/text.hpp"
#include "support/python311.hpp"

namespace {

namespace pystr = core::utils::pystr;
namespace json = core::utils::json;
using core::utils::append_code_point;

// The last code point itself, so the sweeps below run with <= and visit 0x110000 = 1,114,112
// values, the surrogates included. char32_t has room above it, so the increment past the end does
// not wrap and the loops stop.
constexpr char32_t kLastCodePoint = 0x10FFFF;

std::string utf8(char32_t cp) {
  std::string s;
  append_code_point(s, cp);
  return s;
}

// The document is parsed on the first call and kept in a function-local static, so the tests share
// one copy and references into it stay valid for the rest of the run. A file that cannot be opened
// reaches the parser as an empty text.
const json::Value& fixture() {
  static const json::Value doc = [] {
    std::ifstream in(std::string(VXL_SOURCE_DIR) + "/tests/core/utils/fixtures/pystr_digests.json",
                     std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str());
  }();
  return doc;
}

// A missing group or name comes back as a text that no digest equals, so the comparison fails and
// its message says what the fixture lacks.
std::string expected(std::string_view group, std::string_view name) {
  const auto* g = fixture().find(group);
  if (g == nullptr) return "missing group";
  // The group "sequences" also holds the seed, count and palette of its strings, so its digests
  // sit one level deeper than those of "code_points".
  if (group == "sequences") g = g->find("digests");
  const auto* v = g->find(name);
  return v == nullptr ? "missing " + std::string(name) : v->as_string();
}

// ---------------------------------------------------------------------------
// Named cases.

struct TextCase {
  const char* what;
  std::string (*function)(std::string_view);
  // A plain C string: a case ends at its first NUL, so U+0000 cannot be tested through this table.
  const char* input;
  const char* output;
};

// Sigma shows why whole texts are needed: it lowers to U+03C2 when a cased letter precedes it and
// none follows, looking past case-ignorable characters, and to U+03C3 otherwise. Titlecasing
// restarts at a character that is not cased, so after a full stop the same sigma stays a capital.
const TextCase kTextCases[] = {
    {"final sigma", pystr::lower, "\u0391\u03a3", "\u03b1\u03c2"},
    {"sigma between letters", pystr::lower, "a\u03a3b", "a\u03c3b"},
    {"lone sigma", pystr::lower, "\u03a3", "\u03c3"},
    {"sigma after a case-ignorable full stop", pystr::lower, "\u0391.\u03a3", "\u03b1.\u03c2"},
    {"sigma before a combining mark at the end", pystr::lower, "\u0391\u03a3\u0301", "\u03b1\u03c2\u0301"},
    {"final sigma before a blank", pystr::lower, "\u0391\u03a3 \u0391", "\u03b1\u03c2 \u03b1"},
    {"sigmas of one word", pystr::lower, "\u1f48\u0394\u03a5\u03a3\u03a3\u0395\u038e\u03a3",
     "\u1f40\u03b4\u03c5\u03c3\u03c3\u03b5\u03cd\u03c2"},
    {"capital I with dot: two code points", pystr::lower, "\u0130", "i\u0307"},
    {"Kelvin sign", pystr::lower, "\u212a", "k"},
    {"ASCII", pystr::lower, "MiXed 42", "mixed 42"},
    {"sharp s", pystr::upper, "\u00df", "SS"},
    {"fi ligature", pystr::upper, "\ufb01ne", "FINE"},
    {"alpha with ypogegrammeni", pystr::upper, "\u1fb3", "\u0391\u0399"},
    {"dz with caron", pystr::upper, "\u01c6emal", "\u01c4EMAL"},
    {"dotless i", pystr::upper, "\u0131", "I"},
    {"titlecase digraph stays", pystr::title, "\u01c5", "\u01c5"},
    {"small digraph titlecased", pystr::title, "\u01c6emal", "\u01c5emal"},
    {"capital digraph titlecased", pystr::title, "\u01c4EMAL", "\u01c5emal"},
    {"apostrophe starts a word", pystr::title, "they're bill's", "They'Re Bill'S"},
    {"digits start a word", pystr::title, "max speed 2x", "Max Speed 2X"},
    {"sharp s at a word start", pystr::title, "\u00df", "Ss"},
    {"ligature at a word start", pystr::title, "\ufb01ne", "Fine"},
    {"sigma after a cased letter", pystr::title, "\u0391\u03a3", "\u0391\u03c2"},
    {"a full stop is not cased", pystr::title, "\u0391.\u03a3", "\u0391.\u03a3"},
    {"ypogegrammeni titlecase", pystr::title, "\u1fb3", "\u1fbc"},
    {"Kelvin sign", pystr::casefold, "\u212a", "k"},
    {"sharp s", pystr::casefold, "Stra\u00dfe", "strasse"},
    {"no final sigma", pystr::casefold, "\u0391\u03a3", "\u03b1\u03c3"},
    {"micro sign", pystr::casefold, "\u00b5", "\u03bc"},
    {"capital I with dot", pystr::casefold, "\u0130", "i\u0307"},
    {"full-width letters", pystr::nfkc, "\uff32evision", "Revision"},
    {"ligature", pystr::nfkc, "\ufb01x", "fix"},
    {"composition", pystr::nfkc, "e\u0301", "\u00e9"},
    {"canonical order", pystr::nfkc, "a\u0301\u0316", "\u00e1\u0316"},
    {"Hangul jamo", pystr::nfkc, "\u1100\u1161\u11a8", "\uac01"},
    {"superscript two", pystr::nfkc, "x\u00b2", "x2"},
    {"strip: all 29 kinds", pystr::strip,
     "\t\n\v\f\r\x1c\x1d\x1e\x1f \u0085\u00a0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008"
     "\u2009\u200a\u2028\u2029\u202f\u205f\u3000a b\u3000",
     "a b"},
    {"strip: zero width space stays", pystr::strip, "\u200bx\u200b", "\u200bx\u200b"},
    {"strip: only blanks", pystr::strip, " \t\u3000", ""},
    {"lstrip", pystr::lstrip, "\x1f a \x1f", "a \x1f"},
    {"rstrip", pystr::rstrip, "\x1f a \x1f", "\x1f a"},
    {"rstrip of blanks only", pystr::rstrip, "  ", ""},
};

TEST(PyStr, NamedTextCases) {
  for (const auto& c : kTextCases) {
    EXPECT_EQ(c.function(c.input), c.output) << c.what << ": " << c.input;
  }
}

TEST(PyStr, NamedCharacterCases) {
  // The separators 1C..1F are spaces to Python (ICU's White_Space lacks them);
  // the zero width space and the BOM are not.
  for (char32_t cp : {0x1Cu, 0x1Du, 0x1Eu, 0x1Fu, 0x85u, 0xA0u, 0x2028u, 0x3000u}) {
    // The cast makes the stream print a number in hexadecimal; a char32_t has no usable stream
    // output of its own in C++20.
    EXPECT_TRUE(pystr::isspace(cp)) << std::hex << static_cast<unsigned>(cp);
  }
  // These are near misses: 1B lies just before the separators 1C..1F, and 180E is a format
  // character that older Unicode versions counted as a space.
  for (char32_t cp : {0x200Bu, 0xFEFFu, 0x180Eu, 0x1Bu, 0x41u}) EXPECT_FALSE(pystr::isspace(cp)) << std::hex << static_cast<unsigned>(cp);

  // Superscript two: a digit, not a decimal; its decimal value is none.
  EXPECT_TRUE(pystr::isdigit(0xB2));
  EXPECT_FALSE(pystr::isdecimal(0xB2));
  EXPECT_TRUE(pystr::isnumeric(0xB2));
  EXPECT_EQ(pystr::decimal_value(0xB2), -1);
  // Decimal digits of other scripts.
  EXPECT_EQ(pystr::decimal_value(U'7'), 7);
  EXPECT_EQ(pystr::decimal_value(0x0663), 3);   // Arabic-Indic three
  EXPECT_EQ(pystr::decimal_value(0xFF19), 9);   // full-width nine
  EXPECT_EQ(pystr::decimal_value(0x1D7CE), 0);  // mathematical bold zero
  EXPECT_EQ(pystr::decimal_value(U'a'), -1);
  // Roman numeral one: numeric, neither digit nor decimal.
  EXPECT_TRUE(pystr::isnumeric(0x2160));
  EXPECT_FALSE(pystr::isdigit(0x2160));
  EXPECT_TRUE(pystr::has_numeric_value(0x2160));
  // Its category is Nl, a number and not a letter, so isalnum has to accept it through the numeric
  // test and not through isalpha.
  EXPECT_TRUE(pystr::isalpha(0x2160) == false && pystr::isalnum(0x2160));
  // This ideograph is a letter by category (Lo) and still has a numeric value, so the answer
  // cannot be derived from the category.
  EXPECT_TRUE(pystr::has_numeric_value(0x4E09));  // CJK three
  EXPECT_FALSE(pystr::has_numeric_value(U'x'));
  EXPECT_TRUE(pystr::isalpha(0xE9));
  // A combining acute accent is a mark (Mn), not a letter, even though it can compose with one.
  EXPECT_FALSE(pystr::isalpha(0x301));

  EXPECT_EQ(pystr::category(U'A'), "Lu");
  EXPECT_EQ(pystr::category(0x1C5), "Lt");
  EXPECT_EQ(pystr::category(0xD800), "Cs");
  EXPECT_EQ(pystr::category(0xE000), "Co");
  EXPECT_EQ(pystr::category(0x378), "Cn");
  EXPECT_EQ(pystr::category(0x31350), "Cn");  // CJK extension H is Unicode 15.0
  EXPECT_EQ(pystr::bidirectional(U'A'), "L");
  EXPECT_EQ(pystr::bidirectional(0x660), "AN");
  EXPECT_EQ(pystr::bidirectional(0x1C), "B");
  // An unassigned code point has no bidirectional class, and the answer is an empty text, not a
  // default class.
  EXPECT_EQ(pystr::bidirectional(0x378), "");
  // One past the last code point: the lookup must answer as for an unassigned one and not index
  // beyond its tables.
  EXPECT_EQ(pystr::category(0x110000), "Cn");
}

// Lone surrogates are code points like any other (Cs: no case, no
// decomposition); bytes that are not UTF-8 stay as they were.
TEST(PyStr, SurrogatesAndInvalidBytesPassThrough) {
  const std::string lone = "\xed\xa0\x80";  // U+D800 as WTF-8
  // FF can start no sequence, and C3 is a lead byte that needs a continuation byte after it. The
  // pair therefore tests both an impossible byte and a sequence cut short.
  const std::string bad = "\xff\xc3";       // not UTF-8
  // The functions share one signature, which lets the braces deduce a list of plain function
  // pointers.
  for (auto f : {pystr::lower, pystr::upper, pystr::title, pystr::casefold, pystr::nfkc, pystr::strip}) {
    EXPECT_EQ(f(lone), lone);
    EXPECT_EQ(f(bad), bad);
    EXPECT_EQ(f("\x80"), "\x80");
  }
  // The trailing C3 of the bad bytes is followed by C3 9F, the sharp s. A decoder that skipped two
  // bytes for the first C3 would swallow half of that letter, and SS would not appear.
  EXPECT_EQ(pystr::upper("a" + bad + "\u00df" + lone), "A" + bad + "SS" + lone);
  EXPECT_EQ(pystr::lower("\u0391\u03a3" + bad), "\u03b1\u03c2" + bad);  // not cased: the sigma is final
  // The bad bytes stand between the e and the accent, so the two must not compose, while the
  // ligature after them is still decomposed to fi.
  EXPECT_EQ(pystr::nfkc("e" + bad + "\u0301\ufb01"), "e" + bad + "\u0301fi");
  // Bytes that are not UTF-8 count as not cased, so the y after them starts a new word.
  EXPECT_EQ(pystr::title("x" + bad + "y"), "X" + bad + "Y");
  EXPECT_EQ(pystr::strip(" " + bad + " "), bad);
}

// ---------------------------------------------------------------------------
// Every code point against the fixture's digests.

std::string digest_text(std::string (*f)(std::string_view)) {
  // Results are hashed as they are made, in code point order. The digest depends on that order and
  // on the separator, so changing either one here invalidates the recorded answers.
  core::platform::Sha256 h;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    std::string r = f(utf8(cp));
    // FF does not occur in encoded code points, so it marks where a result ends. Without it the
    // results "ab", "c" and "a", "bc" would hash alike.
    r.push_back('\xff');
    h.update(r);
  }
  return h.hex_digest();
}

// One character is written per code point, so its position identifies the code point and no
// separator is needed. The noexcept is part of the pointer's type since C++17, so the predicates
// must be declared with it to match exactly.
std::string digest_predicate(bool (*f)(char32_t) noexcept) {
  std::string all;
  all.reserve(kLastCodePoint + 1);
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) all.push_back(f(cp) ? '1' : '0');
  return core::platform::sha256_hex(all);
}

// Takes a callable instead of a plain pointer so that the callers can turn views and integers into
// text first.
std::string digest_named(const std::function<std::string(char32_t)>& f) {
  std::string all;
  for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
    all += f(cp);
    // The texts differ in length, so they need an end mark: decimal values 1 and 0 would otherwise
    // read as 10. An empty bidirectional class still leaves its mark.
    all.push_back('\xff');
  }
  return core::platform::sha256_hex(all);
}

// A failure here names the function but not the code point, because a digest cannot be traced
// back. The live comparison further down lists the inputs that differ.
TEST(PyStrUnicode, TextFunctionsOverEveryCodePoint) {
  EXPECT_EQ(digest_text(pystr::lower), expected("code_points", "lower"));
  EXPECT_EQ(digest_text(pystr::upper), expected("code_points", "upper"));
  EXPECT_EQ(digest_text(pystr::title), expected("code_points", "title"));
  EXPECT_EQ(digest_text(pystr::casefold), expected("code_points", "casefold"));
  EXPECT_EQ(digest_text(pystr::nfkc), expected("code_points", "nfkc"));
}

TEST(PyStrUnicode, CharacterFactsOverEveryCodePoint) {
  EXPECT_EQ(digest_predicate(pystr::isspace), expected("code_points", "isspace"));
  EXPECT_EQ(digest_predicate(pystr::isalpha), expected("code_points", "isalpha"));
  EXPECT_EQ(digest_predicate(pystr::isalnum), expected("code_points", "isalnum"));
  EXPECT_EQ(digest_predicate(pystr::isdecimal), expected("code_points", "isdecimal"));
  EXPECT_EQ(digest_predicate(pystr::isdigit), expected("code_points", "isdigit"));
  EXPECT_EQ(digest_predicate(pystr::isnumeric), expected("code_points", "isnumeric"));
  EXPECT_EQ(digest_predicate(pystr::has_numeric_value), expected("code_points", "has_numeric_value"));
  EXPECT_EQ(digest_named([](char32_t cp) { return std::string(pystr::category(cp)); }),
            expected("code_points", "category"));
  EXPECT_EQ(digest_named([](char32_t cp) { return std::string(pystr::bidirectional(cp)); }),
            expected("code_points", "bidirectional"));
  // A code point without a decimal value enters the digest as "-1", the number the function
  // returns for it.
  EXPECT_EQ(digest_named([](char32_t cp) { return std::to_string(pystr::decimal_value(cp)); }),
            expected("code_points", "decimal_value"));
}

// The generated strings of the fixture: a linear congruential generator over
// its palette (the same one the fixture's script runs).
std::vector<std::string> fixture_sequences() {
  const auto& s = *fixture().find("sequences");
  std::vector<char32_t> palette;
  for (const auto& hex : s.find("palette")->as_array()) {
    palette.push_back(static_cast<char32_t>(std::stoul(hex.as_string(), nullptr, 16)));
  }
  // The generator's whole state. It is unsigned because the multiplication is meant to overflow:
  // arithmetic modulo 2^64 is part of the sequence.
  std::uint64_t x = static_cast<std::uint64_t>(s.find("seed")->as_int());
  // Advances the state and returns a number from 0 to n - 1, so n must not be zero. The upper 32
  // bits are used because the low bits of such a generator repeat after short periods.
  const auto draw = [&](std::uint64_t n) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    return (x >> 32) % n;
  };
  std::vector<std::string> out;
  const auto count = s.find("count")->as_int();
  for (std::int64_t i = 0; i < count; ++i) {
    // From 1 to 12 code points, so no generated string is empty.
    const auto length = 1 + draw(12);
    std::string text;
    // The length is drawn before the characters and each character takes one draw. An added,
    // dropped or reordered draw would change this string and those after it, and with them the
    // digests.
    for (std::uint64_t k = 0; k < length; ++k) append_code_point(text, palette[draw(palette.size())]);
    out.push_back(std::move(text));
  }
  return out;
}

TEST(PyStrUnicode, TextFunctionsOverGeneratedStrings) {
  const auto strings = fixture_sequences();
  // A different number of strings would change every digest below, so this stops the test with the
  // plainer reason.
  ASSERT_EQ(strings.size(), 20000u);
  // The strings also cover strip, which the sweeps over single code points leave out.
  const std::pair<const char*, std::string (*)(std::string_view)> functions[] = {
      {"lower", pystr::lower}, {"upper", pystr::upper}, {"title", pystr::title},
      {"casefold", pystr::casefold}, {"nfkc", pystr::nfkc}, {"strip", pystr::strip}};
  for (const auto& [name, f] : functions) {
    core::platform::Sha256 h;
    for (const auto& s : strings) {
      std::string r = f(s);
      r.push_back('\xff');
      h.update(r);
    }
    EXPECT_EQ(h.hex_digest(), expected("sequences", name)) << name;
  }
}

// ---------------------------------------------------------------------------
// Live comparison with python3.11: every code point, and random strings.

// The script prints, as hexadecimal code points joined by "." ("-" for an
// empty text):
//   M <function> <cp> <result>       each single code point a text function changes;
//   R <fact> <first> <last> <value>  ranges of equal character facts;
//   S <input> <lower> <upper> <title> <casefold> <nfkc> <strip>  random strings.
constexpr const char* kLiveScript = R"PY(
import random, sys, unicodedata
def h(s):
    return ".".join("%X" % ord(c) for c in s) or "-"
text = {"lower": str.lower, "upper": str.upper, "title": str.title, "casefold": str.casefold,
        "nfkc": lambda s: unicodedata.normalize("NFKC", s)}
facts = {"category": unicodedata.category, "bidirectional": lambda c: unicodedata.bidirectional(c) or "-",
         "decimal_value": lambda c: str(unicodedata.decimal(c, -1)),
         "isspace": str.isspace, "isalpha": str.isalpha, "isalnum": str.isalnum, "isdecimal": str.isdecimal,
         "isdigit": str.isdigit, "isnumeric": str.isnumeric,
         "has_numeric_value": lambda c: unicodedata.numeric(c, None) is not None}
out = []
chars = [chr(cp) for cp in range(0x110000)]
for name, f in text.items():
    for c in chars:
        r = f(c)
        if r != c:
            out.append("M %s %X %s" % (name, ord(c), h(r)))
for name, f in facts.items():
    start, value = 0, str(f(chars[0]))
    for cp in range(1, 0x110001):
        v = str(f(chars[cp])) if cp < 0x110000 else None
        if v != value:
            out.append("R %s %X %X %s" % (name, start, cp - 1, value))
            start, value = cp, v
rng = random.Random(int(sys.argv[1]))
interesting = [cp for cp in range(0x110000) if chars[cp].lower() != chars[cp] or chars[cp].upper() != chars[cp]
               or unicodedata.combining(chars[cp]) or chars[cp].isspace()
               or unicodedata.category(chars[cp]) in ("Mn", "Po", "Lm", "Sk", "Cf")]
for _ in range(int(sys.argv[2])):
    s = "".join(chr(rng.choice(interesting) if rng.random() < 0.8 else rng.randrange(0x110000))
                for _ in range(rng.randrange(1, 10)))
    out.append("S %s %s %s %s %s %s %s" % (h(s), h(s.lower()), h(s.upper()), h(s.title()), h(s.casefold()),
                                           h(unicodedata.normalize("NFKC", s)), h(s.strip())))
sys.stdout.write("\n".join(out) + "\n")
)PY";

// Reverses the script's h(): "41.301" is cut at the dot into 41 and 301, which become A and a
// combining acute accent. A lone "-" stands for the empty text. A part that does not begin with a
// hexadecimal number makes std::stoul throw.
std::string from_hex_code_points(const std::string& hex) {
  std::string out;
  if (hex == "-") return out;
  std::size_t at = 0;
  while (at < hex.size()) {
    const std::size_t dot = hex.find('.', at);
    const std::string part = hex.substr(at, dot == std::string::npos ? std::string::npos : dot - at);
    append_code_point(out, static_cast<char32_t>(std::stoul(part, nullptr, 16)));
    if (dot == std::string::npos) break;
    at = dot + 1;
  }
  return out;
}

// Formats for reading, not for parsing: A with a combining acute accent prints as "0041 0301", so
// marks, blanks and surrogates stay visible in a failure message.
std::string to_hex_code_points(std::string_view text) {
  std::string out;
  for (char32_t cp : core::utils::to_code_points(text)) {
    char buffer[16];
    // The separator is written before each code point but the first. A blank, at most eight
    // hexadecimal digits and the closing NUL take ten bytes of the buffer.
    std::snprintf(buffer, sizeof buffer, "%s%04X", out.empty() ? "" : " ", static_cast<unsigned>(cp));
    out += buffer;
  }
  return out.empty() ? "(empty)" : out;
}

// The first mismatches, as a readable diff.
class Mismatches {
 public:
  void add(const std::string& what, const std::string& input, const std::string& python, const std::string& ours) {
    // The count rises for every mismatch, but only the first 20 are described. This keeps the
    // message readable when a whole range differs, while count() still gives the total. add_fact
    // shares the same counter and limit.
    if (++count_ <= 20) {
      text_ += "  " + what + " of " + to_hex_code_points(input) + ": python " + to_hex_code_points(python) +
               ", ours " + to_hex_code_points(ours) + "\n";
    }
  }
  // Facts are short readable words already, so they are printed as they are and only the code
  // point is formatted.
  void add_fact(const std::string& fact, char32_t cp, const std::string& python, const std::string& ours) {
    if (++count_ <= 20) {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(cp));
      text_ += "  " + fact + " of " + buffer + ": python " + python + ", ours " + ours + "\n";
    }
  }
  std::size_t count() const { return count_; }
  const std::string& text() const { return text_; }

 private:
  std::size_t count_ = 0;
  std::string text_;
};

// The names are the keys of the script's text table, which arrive in its M lines. strip is not
// among them because the script prints it in the S lines alone.
std::string (*text_function(const std::string& name))(std::string_view) {
  if (name == "lower") return pystr::lower;
  if (name == "upper") return pystr::upper;
  if (name == "title") return pystr::title;
  if (name == "casefold") return pystr::casefold;
  if (name == "nfkc") return pystr::nfkc;
  return nullptr;
}

// Writes a fact exactly as the script prints it, since the two are compared as strings: booleans
// as Python's True and False, numbers in decimal. An unknown name yields a text that differs from
// the script's values and so counts as a mismatch.
std::string our_fact(const std::string& fact, char32_t cp) {
  const auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
  if (fact == "category") return std::string(pystr::category(cp));
  if (fact == "bidirectional") {
    const auto b = pystr::bidirectional(cp);
    // Fields are split at blanks, so an empty class would leave its line one field short. Both
    // sides write "-" instead.
    return b.empty() ? "-" : std::string(b);
  }
  if (fact == "decimal_value") return std::to_string(pystr::decimal_value(cp));
  if (fact == "isspace") return flag(pystr::isspace(cp));
  if (fact == "isalpha") return flag(pystr::isalpha(cp));
  if (fact == "isalnum") return flag(pystr::isalnum(cp));
  if (fact == "isdecimal") return flag(pystr::isdecimal(cp));
  if (fact == "isdigit") return flag(pystr::isdigit(cp));
  if (fact == "isnumeric") return flag(pystr::isnumeric(cp));
  if (fact == "has_numeric_value") return flag(pystr::has_numeric_value(cp));
  return "unknown fact";
}

TEST(PyStrUnicode, AgreesWithLivePython311) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  // The arguments are the seed of the script's random strings and how many to make. A fixed seed
  // lets a failure be repeated with the same strings.
  const std::string output = vxl_test::run_python311(kLiveScript, {"20261226", "20000"});

  Mismatches mismatches;
  // Changes are collected first and compared after the loop. The script prints nothing for a
  // character it leaves alone, so checking line by line would miss one that only our function
  // changes.
  std::map<std::string, std::map<char32_t, std::string>> changed;  // function -> code point -> result
  std::size_t facts = 0, strings = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "M") {
      std::string name, cp, result;
      in >> name >> cp >> result;
      changed[name][static_cast<char32_t>(std::stoul(cp, nullptr, 16))] = from_hex_code_points(result);
    } else if (kind == "R") {
      std::string fact, first, last, value;
      in >> fact >> first >> last >> value;
      const auto a = static_cast<char32_t>(std::stoul(first, nullptr, 16));
      const auto b = static_cast<char32_t>(std::stoul(last, nullptr, 16));
      // The range includes both ends. Its length is added to the fact count one code point at a
      // time, which later proves that the ranges left no gaps.
      for (char32_t cp = a; cp <= b; ++cp) {
        const std::string ours = our_fact(fact, cp);
        if (ours != value) mismatches.add_fact(fact, cp, value, ours);
        ++facts;
      }
    } else if (kind == "S") {
      std::string fields[7];
      // The input comes first, then the six results. An empty result is printed as "-", so the
      // fields never shift.
      for (auto& f : fields) in >> f;
      const std::string input = from_hex_code_points(fields[0]);
      const std::pair<const char*, std::string (*)(std::string_view)> functions[] = {
          {"lower", pystr::lower}, {"upper", pystr::upper}, {"title", pystr::title},
          {"casefold", pystr::casefold}, {"nfkc", pystr::nfkc}, {"strip", pystr::strip}};
      // Results are matched by position: fields[k + 1] belongs to functions[k]. The order of this
      // table must stay that of the script's S line.
      for (std::size_t k = 0; k < 6; ++k) {
        const std::string want = from_hex_code_points(fields[k + 1]);
        const std::string ours = functions[k].second(input);
        if (ours != want) mismatches.add(functions[k].first, input, want, ours);
      }
      ++strings;
    }
  }
  // A function without any M line would have no entry here, and the sweep below would skip it
  // unnoticed.
  EXPECT_EQ(changed.size(), 5u);
  for (const auto& [name, results] : changed) {
    const auto f = text_function(name);
    ASSERT_NE(f, nullptr) << name;
    for (char32_t cp = 0; cp <= kLastCodePoint; ++cp) {
      const std::string input = utf8(cp);
      const auto it = results.find(cp);
      // A code point Python did not report must come back unchanged, so the input itself is the
      // wanted answer. Both choices are lvalues, so the reference binds without a copy.
      const std::string& want = it == results.end() ? input : it->second;
      const std::string ours = f(input);
      if (ours != want) mismatches.add(name, input, want, ours);
    }
  }
  // Ten facts over 1,114,112 code points make 11,141,120 comparisons. Output cut short would
  // otherwise pass, because missing lines produce no mismatch.
  EXPECT_EQ(facts, 10u * (kLastCodePoint + 1));
  EXPECT_EQ(strings, 20000u);
  EXPECT_EQ(mismatches.count(), 0u) << "first differences from python3.11:\n" << mismatches.text();
}

}  // namespace
