#pragma once

// Python 3.11's text forms of numbers: repr of a float and the grammars of
// float() and int() over text, with Python's ValueError texts. Parsing never
// goes through strtod (locale-free, exact: std::from_chars after a pre-scan).
// Pure functions: any thread, any text (invalid UTF-8 included); the only
// errors are the ValueErrors named below.

#include <string>
#include <string_view>

#include "core/utils/bigint.hpp"

namespace core::utils::pynumber {

// repr(f): the shortest text that reads back to f; exponent form below 1e-4
// and from 1e16 ("1e-05", "1e+16", "1.5e-07"), ".0" on an integral fixed
// form, "inf", "-inf", "nan", "-0.0".
std::string float_repr(double f);

// Which decimal digits a grammar accepts: Python's float() and int() take
// every Unicode decimal digit (Nd); some callers take ASCII only.
enum class Digits { unicode, ascii };

// Both grammars strip white space as Python 3.11 does: str.isspace outside
// ASCII, and in ASCII only 09-0D and the blank (1C-1F are refused, though
// str.isspace counts them). Bytes that are not UTF-8 are refused, the repr
// showing each as \udcXX.
//
// float(text): the strip above, a sign, digits with single "_" between them,
// a fraction and exponent, "inf", "infinity", "nan" in any case; "1e400" is
// inf. ValueError "could not convert string to float: <repr>".
double parse_float(std::string_view text, Digits digits = Digits::unicode);

// int(text) in base 10: the strip above, a sign, digits with single "_"
// between them; ValueError "invalid literal for int() with base 10: <repr>"
// (the repr cut to 200 characters, as Python cuts it); ValueError "Exceeds
// the limit (4300 digits) for integer string conversion: value has N digits;
// use sys.set_int_max_str_digits() to increase the limit" beyond 4300 digits
// (leading zeros count; checked before whatever follows the digits).
bigint::BigInt parse_int(std::string_view text, Digits digits = Digits::unicode);

}  // namespace core::utils::pynumber
