/*
 * Answers questions about single code points and normalises text to NFKC, all from constant
 * tables. Property and case lookups go through record(), a two-stage index, while range and
 * mapping tables are bisected and so must stay sorted by their keys. For NFKC, decoded code points
 * pass through decompose() into a buffer, which compose_into() then orders, recomposes, encodes
 * and empties for the next stretch of text.
 */
#include "core/utils/unicode_data.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/utils/text.hpp"

namespace core::utils::unicode_data {

namespace {

// One record can serve many code points, because case mappings are stored as differences: "a" and
// "b" both reach upper case by -32.
struct CharRecord {
  std::uint8_t category;
  std::uint8_t bidi;
  std::uint16_t flags;
  std::uint8_t combining;
  // Signed, so that -1 can mark a code point without a decimal value.
  std::int8_t decimal;
  // lower, upper, title, fold: a code point delta, or kCaseSpecial plus an
  // offset into kCasePool.
  std::int32_t cases[4];
};
// Both ends are inclusive. A table of these must be sorted and free of overlaps, since in_ranges()
// examines a single candidate.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
// Names a slice of kDecompositionPool. The slice must already be fully expanded, because
// decompose() copies it without decomposing the result again.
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

#include "core/utils/unicode_tables.inc"

// The tables carry the kFlag bits while callers pass the header's Flag bits. If the two drift
// apart the build stops here, instead of has() testing the wrong property.
static_assert(kFlagSpace == kSpace && kFlagAlpha == kAlpha && kFlagDecimal == kDecimal &&
              kFlagDigit == kDigit && kFlagNumeric == kNumeric && kFlagNumericValue == kNumericValue &&
              kFlagPrintable == kPrintable && kFlagCased == kCased && kFlagCaseIgnorable == kCaseIgnorable &&
              kFlagIdentifierStart == kIdentifierStart && kFlagIdentifierContinue == kIdentifierContinue);

// The high bits of the code point pick a block and the low bits a place inside it, so ranges with
// equal contents can share one block.
const CharRecord& record(char32_t cp) noexcept {
  if (cp > 0x10FFFF) cp = 0x10FFFF;  // a noncharacter: unassigned
  const std::uint32_t block = kRecordBlocks[cp >> kBlockShift];
  const std::uint32_t mask = (1u << kBlockShift) - 1;
  return kRecords[kRecordIndex[(block << kBlockShift) | (cp & mask)]];
}

template <std::size_t N>
bool in_ranges(const CodePointRange (&table)[N], char32_t cp) noexcept {
  // Finds the first range that starts after cp; the one before it is the sole range that could
  // hold cp.
  const auto* it = std::upper_bound(std::begin(table), std::end(table), cp,
                                    [](char32_t v, const CodePointRange& r) { return v < r.first; });
  // cp lies before the first range, and stepping back would leave the table.
  if (it == std::begin(table)) return false;
  --it;
  return cp <= it->last;
}

// Hangul syllables are computed, not listed. kTBase is one below the first trailing consonant, so
// trailing index 0 means "none"; kNCount is 588 and kSCount 11172.
constexpr char32_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
constexpr char32_t kLCount = 19, kVCount = 21, kTCount = 28;
constexpr char32_t kNCount = kVCount * kTCount, kSCount = kLCount * kNCount;

// Appends the full decomposition of cp. For U+D55C, s is 10588: 10588 / 588 = 18 gives U+1112, the
// remainder 4 gives vowel 0, U+1161, and trailing index 4 gives U+11AB.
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
    // A code point without an entry decomposes to itself.
    out.push_back(cp);
  }
}

// Inverse of the Hangul arithmetic, one pair at a time: U+1112 and U+1161 give 0xAC00 + 18 * 21 *
// 28 = U+D558, and that with U+11AB gives U+D55C.
std::optional<char32_t> compose(char32_t a, char32_t b) noexcept {
  if (a >= kLBase && a < kLBase + kLCount && b >= kVBase && b < kVBase + kVCount) {
    return kSBase + ((a - kLBase) * kVCount + (b - kVBase)) * kTCount;
  }
  // A multiple of kTCount is a syllable that has no trailing consonant yet; others cannot take
  // one.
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

// Canonical ordering and composition of a compatibility decomposition.
void compose_into(std::u32string& decomposed, std::string& out) {
  // Canonical ordering: stable sort of every run of non-starters.
  for (std::size_t i = 0; i < decomposed.size();) {
    if (combining_class(decomposed[i]) == 0) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < decomposed.size() && combining_class(decomposed[j]) != 0) ++j;
    // Stability matters: marks of equal class must keep their order, while classes 230, 220 become
    // 220, 230.
    std::stable_sort(decomposed.begin() + static_cast<std::ptrdiff_t>(i),
                     decomposed.begin() + static_cast<std::ptrdiff_t>(j),
                     [](char32_t a, char32_t b) { return combining_class(a) < combining_class(b); });
    i = j;
  }
  // Canonical composition.
  std::u32string result;
  // starter is the index in result of the latest starter, -1 before the first. last_cc is the
  // class of the last character kept after it, -1 while nothing stands between.
  std::ptrdiff_t starter = -1;
  int last_cc = -1;
  for (char32_t ch : decomposed) {
    const int cc = combining_class(ch);
    // A kept mark of equal or higher class blocks composition: in "a", U+0305, U+0301 both marks
    // have class 230, so U+0301 stays separate.
    if (starter >= 0 && (last_cc == -1 || last_cc < cc)) {
      if (auto c = compose(result[static_cast<std::size_t>(starter)], ch)) {
        result[static_cast<std::size_t>(starter)] = *c;
        // The absorbed character leaves nothing behind, so last_cc stays unchanged.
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
  for (char32_t ch : result) append_code_point(out, ch);
  decomposed.clear();
}

}  // namespace

bool has(char32_t cp, std::uint16_t flags) noexcept { return (record(cp).flags & flags) == flags; }

std::string_view category(char32_t cp) noexcept { return kCategoryNames[record(cp).category]; }
std::string_view bidirectional(char32_t cp) noexcept { return kBidiNames[record(cp).bidi]; }
int decimal_value(char32_t cp) noexcept { return record(cp).decimal; }
int combining_class(char32_t cp) noexcept { return record(cp).combining; }

void append_case_mapping(CaseMapping mapping, char32_t cp, std::u32string& out) {
  const std::int32_t v = record(cp).cases[static_cast<int>(mapping)];
  // Mappings that are no single shift, such as U+00DF to "SS", live in the pool: a length, then
  // that many code points.
  if (v >= kCaseSpecial) {
    const char32_t* entry = kCasePool + (v - kCaseSpecial);
    out.append(entry + 1, entry[0]);
  } else {
    out.push_back(static_cast<char32_t>(static_cast<std::int32_t>(cp) + v));
  }
}

bool case_mapping_is_identity(CaseMapping mapping, char32_t cp) noexcept {
  return record(cp).cases[static_cast<int>(mapping)] == 0;
}

std::string nfkc(std::string_view text) {
  bool ascii = true;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      ascii = false;
      break;
    }
  }
  // NFKC leaves ASCII unchanged, so such text skips decoding.
  if (ascii) return std::string(text);

  // A byte that is not UTF-8 decodes as a lone surrogate, a starter that
  // nothing composes with: it is kept as the byte it was, and the text on
  // either side of it is normalised on its own.
  std::string out;
  out.reserve(text.size());
  std::u32string decomposed;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    // A valid non-ASCII character takes at least two bytes, so a one-byte step here means an
    // undecodable byte. Pending text is flushed first to keep the order.
    if (i - at == 1 && static_cast<unsigned char>(text[at]) >= 0x80) {
      compose_into(decomposed, out);
      out.push_back(text[at]);
      continue;
    }
    decompose(cp, decomposed);
  }
  compose_into(decomposed, out);
  return out;
}

bool is_unified_ideograph(char32_t cp) noexcept { return in_ranges(kUnifiedIdeographs, cp); }

// The size is taken from the array, less its closing NUL.
std::string_view character_names() noexcept { return {kCharacterNames, sizeof kCharacterNames - 1}; }

}  // namespace core::utils::unicode_data
