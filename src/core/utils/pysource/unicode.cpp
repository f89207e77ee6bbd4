/*
 * Answers which characters may form an identifier and turns a character name into its code point.
 * Identifier classes and NFKC go straight to the shared Unicode tables, so the name lookup holds
 * the real work. It first tries the names that can be computed, Hangul syllables and then CJK
 * ideographs, and searches the name table when neither prefix fits. A name with one of those
 * prefixes but a bad remainder is refused at once, without a search.
 */
#include "core/utils/pysource/unicode.hpp"

#include "core/utils/unicode_data.hpp"

namespace core::utils::pysource {

namespace {

namespace ud = core::utils::unicode_data;

// Syllables are numbered from U+AC00 with the final jamo varying fastest, then the vowel, then the
// leading jamo. The 28 finals include the empty one.
constexpr char32_t kSBase = 0xAC00;
constexpr char32_t kVCount = 21, kTCount = 28;

// Hangul syllable names: "HANGUL SYLLABLE " and the short jamo names.
constexpr const char* kJamoL[] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                  "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr const char* kJamoV[] = {"A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
                                  "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
// The order of each jamo table is part of the arithmetic: an index here is added to the code point
// as it stands.
constexpr const char* kJamoT[] = {"", "G", "GG", "GS", "N", "NJ", "NH", "D", "L", "LG",
                                  "LM", "LB", "LS", "LT", "LP", "LH", "M", "B", "BS", "S",
                                  "SS", "NG", "J", "C", "K", "T", "P", "H"};

// Longest match of a jamo short name at the start of `s` (as CPython's
// find_syllable), returning its index and length, or -1.
template <std::size_t N>
int find_jamo(std::string_view s, const char* const (&table)[N], std::size_t& length) {
  int best = -1;
  std::size_t best_len = 0;
  for (std::size_t i = 0; i < N; ++i) {
    std::string_view j = table[i];
    // The empty entry in kJamoL and kJamoT matches any text with length 0, so those tables never
    // give -1. kJamoV has no empty entry and can fail.
    if (j.size() >= best_len && s.substr(0, j.size()) == j) {
      if (best < 0 || j.size() > best_len) {
        best = static_cast<int>(i);
        best_len = j.size();
      }
    }
  }
  length = best_len;
  return best;
}

}  // namespace

bool is_identifier_start(char32_t cp) noexcept { return ud::has(cp, ud::kIdentifierStart); }
bool is_identifier_continue(char32_t cp) noexcept { return ud::has(cp, ud::kIdentifierContinue); }

std::string nfkc(std::string_view text) { return ud::nfkc(text); }

std::optional<char32_t> lookup_character_name(std::string_view name) {
  std::string upper;
  upper.reserve(name.size());
  for (char c : name) {
    // Names are ASCII only. Refusing other bytes here also keeps `upper` and `name` the same
    // length, so prefix sizes found in one can index the other.
    if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    upper.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  constexpr std::string_view kHangul = "HANGUL SYLLABLE ";
  constexpr std::string_view kUnified = "CJK UNIFIED IDEOGRAPH-";
  if (upper.compare(0, kHangul.size(), kHangul) == 0) {
    // The jamo are compared as written (upper case), as in unicodedata.
    std::string_view rest = name.substr(kHangul.size());
    std::size_t n = 0;
    const int l = find_jamo(rest, kJamoL, n);
    rest.remove_prefix(n);
    const int v = find_jamo(rest, kJamoV, n);
    rest.remove_prefix(n);
    const int t = find_jamo(rest, kJamoT, n);
    rest.remove_prefix(n);
    // "HAN" splits into H (18), A (0) and N (4): (18 * 21 + 0) * 28 + 4 = 10588, which added to
    // U+AC00 gives U+D55C. Leftover text means the name is no syllable.
    if (l >= 0 && v >= 0 && t >= 0 && rest.empty()) {
      return kSBase + (static_cast<char32_t>(l) * kVCount + static_cast<char32_t>(v)) * kTCount +
             static_cast<char32_t>(t);
    }
    return std::nullopt;
  }
  if (upper.compare(0, kUnified.size(), kUnified) == 0) {
    // The hexadecimal digits are upper case only, as in unicodedata.
    std::string_view hex = std::string_view(name).substr(kUnified.size());
    if (hex.size() != 4 && hex.size() != 5) return std::nullopt;
    char32_t v = 0;
    for (char c : hex) {
      if (c >= '0' && c <= '9') {
        v = v * 16 + static_cast<char32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        v = v * 16 + static_cast<char32_t>(c - 'A' + 10);
      } else {
        return std::nullopt;
      }
    }
    if (ud::is_unified_ideograph(v)) return v;
    return std::nullopt;
  }
  // A newline or colon in the name could make the needle run across the table's own delimiters,
  // and an empty name has nothing to find.
  if (upper.empty() || upper.find('\n') != std::string::npos || upper.find(':') != std::string::npos) {
    return std::nullopt;
  }
  const std::string_view table = ud::character_names();
  // The table is searched as lines of "NAME:HEX". The leading newline and the closing colon make
  // the match cover a whole name, not the tail or the start of a longer one.
  const std::string needle = "\n" + upper + ":";
  const std::size_t at = table.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  char32_t v = 0;
  for (std::size_t i = at + needle.size(); i < table.size() && table[i] != '\n'; ++i) {
    const char c = table[i];
    v = v * 16 + static_cast<char32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return v;
}

}  // namespace core::utils::pysource
