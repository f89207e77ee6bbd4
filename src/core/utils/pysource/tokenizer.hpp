#pragma once

// The tokenizer of Python 3.11 (Parser/tokenizer.c), on decoded source text:
// indentation, line joining, numbers, strings as whole tokens, names checked
// against the identifier tables, operators and bracket nesting.

#include <cstdint>
#include <string_view>
#include <vector>

namespace core::utils::pysource {

enum class TokenType : std::uint8_t { endmarker, name, number, string, newline, indent, dedent, op };

enum class Op : std::uint8_t {
  none,
  lpar, rpar, lsqb, rsqb, lbrace, rbrace, colon, comma, semi, plus, minus, star, slash,
  vbar, amper, less, greater, equal, dot, percent, tilde, circumflex, at,
  eqequal, notequal, lessequal, greaterequal, leftshift, rightshift, doublestar,
  plusequal, minequal, starequal, slashequal, percentequal, amperequal, vbarequal,
  circumflexequal, leftshiftequal, rightshiftequal, doublestarequal, doubleslash,
  doubleslashequal, atequal, rarrow, ellipsis, colonequal,
};

enum class Keyword : std::uint8_t {
  none,
  k_false, k_none, k_true, k_and, k_as, k_assert, k_async, k_await, k_break, k_class,
  k_continue, k_def, k_del, k_elif, k_else, k_except, k_finally, k_for, k_from, k_global,
  k_if, k_import, k_in, k_is, k_lambda, k_nonlocal, k_not, k_or, k_pass, k_raise,
  k_return, k_try, k_while, k_with, k_yield,
};

struct Token {
  TokenType type = TokenType::endmarker;
  Op op = Op::none;            // for TokenType::op
  Keyword keyword = Keyword::none;  // for TokenType::name
  std::uint32_t begin = 0;     // byte offsets in the text
  std::uint32_t end = 0;
  std::uint32_t line = 0;
};

// Tokenizes the whole text (which ends with "\n"). Throws SyntaxError.
// Decimal integer literals of more than 4300 digits are refused, as Python
// 3.11's int_max_str_digits refuses them when the parser converts them.
std::vector<Token> tokenize(std::string_view text);

}  // namespace core::utils::pysource
