#include "core/utils/pysource/unicode.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "core/utils/text.hpp"

namespace core::utils::pysource {

namespace {

struct CodePointRange {
  char32_t first;
  char32_t last;
};
struct CombiningClassRange {
  char32_t first;
  char32_t last;
  std::uint8_t value;
};
struct Decomposition {
  char32_t cp;
  std::uint32_t offset;
  std::uint32_t length;
};
struct Composition {
  char32_t first;
  char32_t second;
  char32_t composite;
};

#include "core/utils/pysource/unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const CodePointRange (&table)[N], char32_t cp) noexcept {
  const auto* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                    [](char32_t v, const CodePointRange& r) { return v < r.first; });
  if (it == std::begin(table)) return false;
  --it;
  return cp <= it->last;
}

constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

std::uint8_t combining_class(char32_t cp) noexcept {
  const auto* end = std::end(kCombiningClass);
  const auto* it = std::upper_bound(std::begin(kCombiningClass), end, cp,
                                    [](char32_t v, const CombiningClassRange& r) { return v < r.first; });
  if (it == std::begin(kCombiningClass)) return 0;
  --it;
  return cp <= it->last ? it->value : 0;
}

void decompose(char32_t cp, std::u32string& out) {
  if (cp >= kSBase && cp < kSBase + kSCount) {
    const char32_t s = cp - kSBase;
    out.push_back(kLBase + s / kNCount);
    out.push_back(kVBase + (s % kNCount) / kTCount);
    if (s % kTCount != 0) out.push_back(kTBase + s % kTCount);
    return;
  }
  const auto* end = std::end(kDecompositions);
  const auto* it = std::lower_bound(std::begin(kDecompositions), end, cp,
                                    [](const Decomposition& d, char32_t v) { return d.cp < v; });
  if (it != end && it->cp == cp) {
    out.append(kDecompositionPool + it->offset, it->length);
  } else {
    out.push_back(cp);
  }
}

std::optional<char32_t> compose(char32_t a, char32_t b) noexcept {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  }
  if (a >= kSBase && a < kSBase + kSCount && (a - kSBase) % kTCount == 0 && b > kTBase &&
      b < kTBase + kTCount) {
    return a + (b - kTBase);
  }
  const auto* end = std::end(kCompositions);
  const auto* it = std::lower_bound(std::begin(kCompositions), end, std::pair{a, b},
                                    [](const Composition& c, const std::pair<char32_t, char32_t>& v) {
                                      return c.first < v.first || (c.first == v.first && c.second < v.second);
                                    });
  if (it != end && it->first == a && it->second == b) return it->composite;
  return std::nullopt;
}

// Hangul syllable names: "HANGUL SYLLABLE " and the short jamo names.
constexpr const char* kJamoL[] = {"G", "GG", "N", "D", "DD", "R", "M", "B", "BB", "S",
                                  "SS", "", "J", "JJ", "C", "K", "T", "P", "H"};
constexpr const char* kJamoV[] = {"A", "AE", "YA", "YAE", "EO", "E", "YEO", "YE", "O", "WA", "WAE",
                                  "OE", "YO", "U", "WEO", "WE", "WI", "YU", "EU", "YI", "I"};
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

bool is_identifier_start(char32_t cp) noexcept { return in_ranges(kXidStart, cp); }
bool is_identifier_continue(char32_t cp) noexcept { return in_ranges(kXidContinue, cp); }

std::string nfkc(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return std::string(text);

  std::u32string decomposed;
  for (std::size_t i = 0; i < text.size();) decompose(next_code_point(text, i), decomposed);
  // Canonical ordering: stable sort of every run of non-starters.
  for (std::size_t i = 0; i < decomposed.size();) {
    if (combining_class(decomposed[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < decomposed.size() && combining_class(decomposed[j]) != 0) ++j;
    std::stable_sort(decomposed.begin() + static_cast<std::ptrdiff_t>(i),
                     decomposed.begin() + static_cast<std::ptrdiff_t>(j),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    i = j;
  }
  // Canonical composition.
  std::u32string result;
  std::ptrdiff_t starter = -1;
  int last_cc = -1;
  for (char32_t ch : decomposed) {
    const int cc = combining_class(ch);
    if (starter >= 0 && (last_cc == -1 || last_cc < cc)) {
      if (auto c = compose(result[static_cast<std::size_t>(starter)], ch)) {
        result[static_cast<std::size_t>(starter)] = *c;
        continue;
      }
    }
    if (cc == 0) {
      starter = static_cast<std::ptrdiff_t>(result.size());
      last_cc = -1;
    } else {
      last_cc = cc;
    }
    result.push_back(ch);
  }
  return from_code_points(result);
}

std::optional<char32_t> lookup_character_name(std::string_view name) {
  std::string upper;
  upper.reserve(name.size());
  for (char c : name) {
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
    if (in_ranges(kUnifiedIdeographs, v)) return v;
    return std::nullopt;
  }
  if (upper.empty() || upper.find('\n') != std::string::npos || upper.find(':') != std::string::npos) {
    return std::nullopt;
  }
  const std::string_view table(kCharacterNames, sizeof kCharacterNames - 1);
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
