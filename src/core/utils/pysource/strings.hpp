#pragma once

// String literal tokens of Python 3.11: prefixes, escape sequences, bytes and
// the f-string grammar of 3.11 (string_parser.c).

#include <functional>
#include <string>
#include <string_view>

namespace core::utils::pysource {

struct StringToken {
  bool bytes = false;
  bool raw = false;
  bool formatted = false;
  std::string_view body;  // between the quotes
};

// Splits a STRING token into its prefix flags and body.
StringToken split_string_token(std::string_view token);

// Checks one STRING token as the parser does, and (when `value` is given and
// the token is not an f-string) appends its value: UTF-8 (WTF-8 for lone
// surrogates) for text, the raw bytes for a byte string. `parse_expression`
// is called with the text "(" + expression + ")" of every replacement field
// of an f-string, and must throw SyntaxError when it does not parse.
// Throws SyntaxError.
void check_string_token(std::string_view token, std::string* value,
                        const std::function<void(const std::string&)>& parse_expression);

}  // namespace core::utils::pysource
