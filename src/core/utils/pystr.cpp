/*
 * Applies Python's string rules to UTF-8 text, with the character facts taken from the shared
 * Unicode tables. The case functions handle pure ASCII byte by byte and decode only other text.
 * Upper-casing and folding then map one code point at a time, while lower-casing and title-casing
 * first decode the whole text, because a capital sigma depends on its neighbours on both sides.
 * Code points that a mapping leaves alone are copied as their source bytes, which keeps
 * undecodable bytes intact.
 */
#include "core/utils/pystr.hpp"

#include <vector>

#include "core/utils/text.hpp"
#include "core/utils/unicode_data.hpp"

namespace core::utils::pystr {

namespace ud = unicode_data;

namespace {

// Bytes below 0x80 are whole code points in UTF-8, so text that passes can be changed in place
// without altering its length.
bool is_ascii(std::string_view text) noexcept {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// One decoded code point and the bytes it came from.
struct Unit {
  char32_t cp;
  std::size_t offset;
  std::size_t size;
};

// Keeps the byte range beside each code point, so that a later step can look both ways by index
// and still copy the original bytes.
std::vector<Unit> decode(std::string_view text) {
  std::vector<Unit> units;
  units.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    units.push_back({cp, at, i - at});
  }
  return units;
}

constexpr char32_t kCapitalSigma = 0x3A3;
constexpr char32_t kSmallSigma = 0x3C3;
constexpr char32_t kFinalSigma = 0x3C2;

// Final_Sigma as Python tests it: a cased letter, then any case-ignorable
// ones, before the sigma; after it, case-ignorable ones and no cased letter.
bool is_final_sigma(const std::vector<Unit>& units, std::size_t i) noexcept {
  // Walks back over case-ignorable code points to the nearest other one, which is left in `c`.
  // `found` tells that apart from reaching the start of the text, where a sigma is not final.
  std::size_t j = i;
  char32_t c = 0;
  bool found = false;
  while (j > 0) {
    c = units[--j].cp;
    if (!ud::has(c, ud::kCaseIgnorable)) {
      found = true;
      break;
    }
  }
  if (!found || !ud::has(c, ud::kCased)) return false;
  // The first code point after the sigma that is not case-ignorable decides; the end of the text
  // counts as no cased letter. In "ΑΣ" the second letter becomes the final form, in "ΑΣΑ" the
  // ordinary small one.
  for (j = i + 1; j < units.size(); ++j) {
    c = units[j].cp;
    if (!ud::has(c, ud::kCaseIgnorable)) return !ud::has(c, ud::kCased);
  }
  return true;
}

// Appends the code points of `mapped`, or, when the mapping kept the code
// point, the bytes it came from (so undecodable bytes stay as they were).
void append_mapped(std::string& out, std::string_view text, const Unit& u, const std::u32string& mapped) {
  // The byte FF decodes to U+DCFF. Encoding that again would write the three bytes ED B3 BF, so an
  // unchanged code point is copied from the source instead.
  if (mapped.size() == 1 && mapped[0] == u.cp) {
    out.append(text.substr(u.offset, u.size));
  } else {
    for (char32_t m : mapped) append_code_point(out, m);
  }
}

// `scratch` is the caller's buffer, cleared here and reused for each code point to save
// allocations. It holds a string because one code point may map to several.
void append_lower(std::string& out, std::string_view text, const std::vector<Unit>& units, std::size_t i,
                  std::u32string& scratch) {
  scratch.clear();
  // The sigma is settled here and not by the table, since a mapping of a single code point cannot
  // see its context.
  if (units[i].cp == kCapitalSigma) {
    scratch.push_back(is_final_sigma(units, i) ? kFinalSigma : kSmallSigma);
  } else {
    ud::append_case_mapping(ud::CaseMapping::lower, units[i].cp, scratch);
  }
  append_mapped(out, text, units[i], scratch);
}

// Serves the mappings that need no context, so it decodes as it goes and keeps no list of units.
std::string map_each(std::string_view text, ud::CaseMapping mapping) {
  std::string out;
  out.reserve(text.size());
  std::u32string scratch;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(text, i);
    // This has the same purpose as the test in append_mapped: it passes invalid bytes through as
    // they were, and it also spares the table's mapping step.
    if (ud::case_mapping_is_identity(mapping, cp)) {
      out.append(text.substr(at, i - at));
      continue;
    }
    scratch.clear();
    ud::append_case_mapping(mapping, cp, scratch);
    for (char32_t m : scratch) append_code_point(out, m);
  }
  return out;
}

char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
char ascii_upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool isspace(char32_t cp) noexcept { return ud::has(cp, ud::kSpace); }
bool isalpha(char32_t cp) noexcept { return ud::has(cp, ud::kAlpha); }
// The union of four properties, as in Python: a character with a numeric property counts even when
// it is neither a letter nor a decimal digit.
bool isalnum(char32_t cp) noexcept {
  return ud::has(cp, ud::kAlpha) || ud::has(cp, ud::kDecimal) || ud::has(cp, ud::kDigit) ||
         ud::has(cp, ud::kNumeric);
}
bool isdecimal(char32_t cp) noexcept { return ud::has(cp, ud::kDecimal); }
bool isdigit(char32_t cp) noexcept { return ud::has(cp, ud::kDigit); }
bool isnumeric(char32_t cp) noexcept { return ud::has(cp, ud::kNumeric); }
int decimal_value(char32_t cp) noexcept { return ud::decimal_value(cp); }
bool has_numeric_value(char32_t cp) noexcept { return ud::has(cp, ud::kNumericValue); }

std::string_view category(char32_t cp) noexcept { return ud::category(cp); }
std::string_view bidirectional(char32_t cp) noexcept { return ud::bidirectional(cp); }

std::string lstrip(std::string_view text) {
  std::size_t i = 0;
  // `next` moves ahead on trial and `i` follows only after a space, so the loop stops with `i` at
  // the first byte of the character to keep.
  while (i < text.size()) {
    std::size_t next = i;
    if (!isspace(next_code_point(text, next))) break;
    i = next;
  }
  return std::string(text.substr(i));
}

std::string rstrip(std::string_view text) {
  // Decoding runs forward only, so the whole text is scanned and `end` remembers the byte after
  // the last non-space. For "a b " it becomes 1, then 3, and the result is "a b". Text of spaces
  // leaves it at 0.
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (!isspace(next_code_point(text, i))) end = i;
  }
  return std::string(text.substr(0, end));
}

std::string strip(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t next = begin;
    if (!isspace(next_code_point(text, next))) break;
    begin = next;
  }
  // Starting `end` at `begin` makes text of nothing but spaces give an empty result, with no
  // underflow in the length below.
  std::size_t end = begin;
  for (std::size_t i = begin; i < text.size();) {
    if (!isspace(next_code_point(text, i))) end = i;
  }
  return std::string(text.substr(begin, end - begin));
}

std::string lower(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  const auto units = decode(text);
  std::string out;
  out.reserve(text.size());
  std::u32string scratch;
  for (std::size_t i = 0; i < units.size(); ++i) append_lower(out, text, units, i, scratch);
  return out;
}

std::string upper(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    for (char& c : out) c = ascii_upper(c);
    return out;
  }
  return map_each(text, ud::CaseMapping::upper);
}

std::string casefold(std::string_view text) {
  if (is_ascii(text)) {
    std::string out(text);
    // For ASCII, folding and lower-casing are the same.
    for (char& c : out) c = ascii_lower(c);
    return out;
  }
  return map_each(text, ud::CaseMapping::fold);
}

std::string title(std::string_view text) {
  if (is_ascii(text)) {
    // The ASCII letters are the only cased ASCII characters.
    std::string out(text);
    bool previous_is_cased = false;
    for (char& c : out) {
      // Taken before `c` is overwritten. A digit or punctuation mark is the same in both cases, so
      // it ends a word: "ab1c" gives "Ab1C".
      const bool letter = ascii_lower(c) != ascii_upper(c);
      c = previous_is_cased ? ascii_lower(c) : ascii_upper(c);
      previous_is_cased = letter;
    }
    return out;
  }
  const auto units = decode(text);
  std::string out;
  out.reserve(text.size());
  std::u32string scratch;
  bool previous_is_cased = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    if (previous_is_cased) {
      // Inside a word this takes the same path as lower(), and so a sigma at the end of a word
      // gets its final form here too.
      append_lower(out, text, units, i, scratch);
    } else {
      scratch.clear();
      ud::append_case_mapping(ud::CaseMapping::title, units[i].cp, scratch);
      append_mapped(out, text, units[i], scratch);
    }
    // The source code point is tested, not its mapping. A case-ignorable mark that is not itself
    // cased therefore starts a new word.
    previous_is_cased = ud::has(units[i].cp, ud::kCased);
  }
  return out;
}

std::string nfkc(std::string_view text) { return ud::nfkc(text); }

}  // namespace core::utils::pystr
