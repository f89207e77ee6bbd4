#pragma once

// The Unicode character database as Python 3.11 sees it (Unicode 14.0): one
// set of tables, generated at build time by python3 from its own str methods
// and unicodedata (tools/gen_unicode_tables.py), shared by the str methods
// (pystr), repr and the Python source reader. Nothing here depends on ICU or
// on the system, so both builds answer alike.
//
// Every function reads constant tables only: any number of threads may call
// them at once. Code points above U+10FFFF answer as unassigned ones. Nothing
// throws except by running out of memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core::utils::unicode_data {

enum Flag : std::uint16_t {
  kSpace = 1u << 0,           // str.isspace
  kAlpha = 1u << 1,           // str.isalpha
  kDecimal = 1u << 2,         // str.isdecimal
  kDigit = 1u << 3,           // str.isdigit
  kNumeric = 1u << 4,         // str.isnumeric
  kNumericValue = 1u << 5,    // unicodedata.numeric has a value
  kPrintable = 1u << 6,       // str.isprintable
  kCased = 1u << 7,           // Cased
  kCaseIgnorable = 1u << 8,   // Case_Ignorable
  kIdentifierStart = 1u << 9,     // XID_Start or "_"
  kIdentifierContinue = 1u << 10, // XID_Continue
};

// Whether `cp` has every flag of `flags`.
bool has(char32_t cp, std::uint16_t flags) noexcept;

// unicodedata.category ("Cn" for unassigned) and unicodedata.bidirectional
// ("" for unassigned).
std::string_view category(char32_t cp) noexcept;
std::string_view bidirectional(char32_t cp) noexcept;
// unicodedata.decimal, or -1.
int decimal_value(char32_t cp) noexcept;
// unicodedata.combining.
int combining_class(char32_t cp) noexcept;

enum class CaseMapping { lower, upper, title, fold };
// Appends the full case mapping of one code point (one to three code points)
// as str.lower, upper, title and casefold give it for that code point alone
// (no Final_Sigma context: the caller applies it).
void append_case_mapping(CaseMapping mapping, char32_t cp, std::u32string& out);
// Whether the mapping leaves `cp` as it is.
bool case_mapping_is_identity(CaseMapping mapping, char32_t cp) noexcept;

// unicodedata.normalize("NFKC", text) of UTF-8 (WTF-8) text.
std::string nfkc(std::string_view text);

// Whether `cp` is named "CJK UNIFIED IDEOGRAPH-<hex>".
bool is_unified_ideograph(char32_t cp) noexcept;
// Every character name other than the CJK unified ideographs and the Hangul
// syllables, and every formal name alias, as "\n<NAME>:<HEX>" entries one
// after the other, closed by "\n".
std::string_view character_names() noexcept;

}  // namespace core::utils::unicode_data
