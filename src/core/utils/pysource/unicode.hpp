#pragma once

// The Unicode facts that Python 3.11 source text depends on (Unicode 14.0):
// identifier characters, NFKC normalisation of identifiers and the character
// names of "\N{...}" escapes.

#include <optional>
#include <string>
#include <string_view>

namespace core::utils::pysource {

// XID_Start or "_" (the first character of an identifier).
bool is_identifier_start(char32_t cp) noexcept;
// XID_Continue (any later character of an identifier).
bool is_identifier_continue(char32_t cp) noexcept;

// unicodedata.normalize("NFKC", text) of UTF-8 text.
std::string nfkc(std::string_view text);

// The character of a "\N{...}" name (case-insensitive, as unicodedata.lookup
// without named sequences), or nullopt.
std::optional<char32_t> lookup_character_name(std::string_view name);

}  // namespace core::utils::pysource
