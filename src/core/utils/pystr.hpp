#pragma once

// Python 3.11's str methods and unicodedata facts over UTF-8 (WTF-8) text,
// from tables generated at build time by python3 (Unicode 14.0), so both
// builds agree with each other and with Python whatever ICU the system has.
//
// Text is read as core/utils/text.hpp decodes it: a lone surrogate is a code
// point of category Cs (no case, no decomposition, not a space) and comes
// back unchanged; a byte that is not UTF-8 counts as U+DC80..U+DCFF and
// comes back as the byte it was. Every function reads constant tables only,
// so any number of threads may call them at once; the text functions throw
// nothing but std::bad_alloc, the others nothing.

#include <string>
#include <string_view>

namespace core::utils::pystr {

// str.isspace of one code point: the 29 code points 09-0D, 1C-1F, 20, 85, A0,
// 1680, 2000-200A, 2028, 2029, 202F, 205F, 3000.
bool isspace(char32_t cp) noexcept;
bool isalnum(char32_t cp) noexcept;
bool isalpha(char32_t cp) noexcept;
bool isdecimal(char32_t cp) noexcept;  // Nd
bool isdigit(char32_t cp) noexcept;    // Numeric_Type Decimal or Digit
bool isnumeric(char32_t cp) noexcept;
// The value of a decimal digit (Nd), or -1.
int decimal_value(char32_t cp) noexcept;

// str.strip(), lstrip(), rstrip() with no argument (isspace).
std::string strip(std::string_view text);
std::string lstrip(std::string_view text);
std::string rstrip(std::string_view text);

// Full case mappings as Python applies them: lower() with Final_Sigma (a
// capital sigma after a cased letter and case-ignorable ones, and not before
// case-ignorable ones and a cased letter, becomes the final form; "İ" gives
// "i" and a combining dot), upper() ("ß" to "SS"), title() (a character that
// follows a cased character is lower-cased, Final_Sigma included, every other
// one title-cased: "they're" gives "They'Re"), casefold() ("ß" to "ss").
std::string lower(std::string_view text);
std::string upper(std::string_view text);
std::string title(std::string_view text);
std::string casefold(std::string_view text);

// unicodedata.normalize("NFKC", text).
std::string nfkc(std::string_view text);
// unicodedata.category(ch): "Lu", "Nd", "Cn", ...
std::string_view category(char32_t cp) noexcept;
// unicodedata.bidirectional(ch): "L", "AN", "" for unassigned ...
std::string_view bidirectional(char32_t cp) noexcept;
// unicodedata.numeric(ch) exists (Numeric_Type not None).
bool has_numeric_value(char32_t cp) noexcept;

}  // namespace core::utils::pystr
