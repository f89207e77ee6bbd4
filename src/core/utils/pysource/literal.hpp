#pragma once

// Literal values of Python source, as ast.literal_eval of Python 3.11 gives
// them, and their evaluation from a parsed module's declarations.

#include <optional>
#include <string>
#include <vector>

#include "core/utils/pysource/parser.hpp"

namespace core::utils::pysource {

struct Literal {
  enum class Kind { none, boolean, integer, floating, complex, text, bytes, ellipsis, tuple, list, set, dict };

  Kind kind = Kind::none;
  bool boolean = false;
  // integer: the magnitude in lower-case hexadecimal without leading zeros
  // ("0" for zero) and the sign.
  std::string integer_hex;
  bool negative = false;
  double real = 0.0;  // floating; complex: the real part
  double imag = 0.0;  // complex: the imaginary part
  std::string text;   // text (UTF-8, WTF-8 for lone surrogates) or bytes
  // tuple, list and set: the elements (a set without repeats, in first
  // occurrence order); dict: keys and values alternately, each key once, with
  // the value of its last occurrence.
  std::vector<Literal> items;

  bool is_none() const { return kind == Kind::none; }
  bool is_text() const { return kind == Kind::text; }
  // A tuple or list whose elements are all texts.
  bool is_text_sequence() const;
  // The integer as a 64-bit value, when it fits.
  std::optional<long long> as_int64() const;
  // Python's type name: "str", "NoneType", "tuple", ...
  const char* type_name() const;
};

// Python's == between literal values (1 == 1.0 == True, (1, 2) != [1, 2]).
bool operator==(const Literal& a, const Literal& b);

// Evaluates the value expression of a declaration. Throws NonLiteralError for
// anything ast.literal_eval refuses, and also for an unhashable set element or
// dictionary key (a list, set or dict, also inside a tuple), where
// literal_eval would raise TypeError.
Literal evaluate_literal(const Module& module, const Declaration& declaration);

}  // namespace core::utils::pysource
