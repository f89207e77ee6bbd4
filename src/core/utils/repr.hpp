#pragma once

// Python 3.11's repr of text: the "quoted" display form that messages use.

#include <string>
#include <string_view>
#include <vector>

namespace core::utils {

// str.isprintable of one code point (Unicode 14.0, as Python 3.11).
bool is_printable(char32_t cp) noexcept;
// str.isprintable of a whole text (true for the empty text).
bool is_printable(std::string_view text) noexcept;

// repr(text): single quotes unless the text holds ' and no "; backslash,
// the quote, \t \n \r escaped; other non-printable characters as \xNN,
// \uNNNN or \UNNNNNNNN.
std::string py_repr(std::string_view text);
// Appends repr(text) to `out` (the same text as py_repr).
void append_py_repr(std::string& out, std::string_view text);
// repr(bytes): b'...' (double quotes when the bytes hold ' and no "), with
// backslash, the quote, \t \n \r and every byte outside 0x20..0x7E escaped.
std::string py_repr_bytes(std::string_view data);
void append_py_repr_bytes(std::string& out, std::string_view data);
// repr(list of texts): ['a', 'b'].
std::string py_repr_list(const std::vector<std::string>& items);

}  // namespace core::utils
