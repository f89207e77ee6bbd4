#pragma once

// Python's decimal.Decimal: sign, coefficient digits and exponent kept as
// given ("1.50" stays "1.50"), NaN, sNaN and infinities; exact conversion from
// a double, Python's text grammar, str and repr, quantize with HALF_UP or
// HALF_EVEN under the default context (28 digits), and comparison and hashing
// consistent with int and float. There is no context object: every
// operation uses Python's default context (28 digits, ROUND_HALF_EVEN where
// no rounding is passed, InvalidOperation and Overflow trapped). Values are
// immutable; any number of threads may share them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/utils/bigint.hpp"
#include "core/utils/errors.hpp"

namespace core::utils::decimal {

// decimal.InvalidOperation (an ArithmeticError); its text is Python's
// "[<class 'decimal.InvalidOperation'>]" or "[<class 'decimal.ConversionSyntax'>]".
VXL_DEFINE_ERROR(InvalidOperation, ArithmeticError);
// decimal.Overflow: a result beyond the default context's exponent range
// (scaleb); its text is "[<class 'decimal.Overflow'>]".
VXL_DEFINE_ERROR(Overflow, ArithmeticError);

enum class Rounding { half_up, half_even };

class Decimal {
 public:
  Decimal();  // Decimal('0')
  // Decimal(text): Python's grammar (str.isspace stripped at both ends,
  // every underscore ignored, any Unicode decimal digit, "Inf", "Infinity",
  // "NaN", "sNaN" with payload, any case); InvalidOperation
  // "[<class 'decimal.ConversionSyntax'>]". Exact, whatever the number of
  // digits; an exponent beyond libmpdec's widest range (adjusted above
  // 999999999999999999 or below -1999999999999999997) is InvalidOperation
  // "[<class 'decimal.InvalidOperation'>]".
  static Decimal parse(std::string_view text);
  // Decimal(f): the exact binary value of the double.
  static Decimal from_double(double f);
  // Decimal(i).
  static Decimal from_int(const bigint::BigInt& i);
  static Decimal from_int(std::int64_t i);

  bool is_nan() const noexcept;       // quiet or signalling
  bool is_snan() const noexcept;
  bool is_infinite() const noexcept;
  bool is_finite() const noexcept;
  bool is_zero() const noexcept;
  bool is_signed() const noexcept;    // the sign bit ("-0" too)

  // str(d) and repr(d): "1.50", "1E+3", "-0", "NaN"; "Decimal('1.50')".
  std::string str() const;
  std::string repr() const;

  // d.quantize(exp, rounding): InvalidOperation when the result needs more
  // than 28 digits, its exponent lies outside the default context's range
  // (Emax 999999, Etiny -1000026), an operand is sNaN, or exactly one is
  // infinite; a quiet NaN operand gives that NaN (the first one's), as Python.
  Decimal quantize(const Decimal& exp, Rounding rounding) const;
  // d.scaleb(n): scaling by a power of ten, exact up to 28 digits (longer
  // coefficients round half to even, as the default context does);
  // InvalidOperation for sNaN or |n| > 2000054; Overflow beyond Emax; a
  // result below Etiny rounds to a subnormal or zero, as Python's does.
  Decimal scaleb(std::int64_t n) const;
  // d.copy_abs() (abs(d) of a value of at most 28 digits): the sign
  // cleared, exponent and digits kept, so a zero keeps its exponent.
  Decimal copy_abs() const;
  // The exponent of a finite value (0 for the special values).
  std::int64_t exponent() const;
  // int(d): truncated toward zero; ValueError "cannot convert NaN to
  // integer", OverflowError "cannot convert Infinity to integer".
  bigint::BigInt to_integer() const;
  // float(d): correctly rounded; ValueError "cannot convert signaling NaN to float".
  double to_double() const;

  // Python's comparisons, exact across decimals, ints and doubles: NaN
  // equals nothing (Python's == raises InvalidOperation for a signalling
  // NaN; here it is false). Python's `<` raises InvalidOperation for any
  // NaN: callers raise it where compare() gives nullopt.
  friend bool operator==(const Decimal& a, const Decimal& b) noexcept;
  // nullopt when unordered (a NaN is involved).
  std::optional<int> compare(const Decimal& other) const noexcept;
  std::optional<int> compare(const bigint::BigInt& i) const noexcept;
  std::optional<int> compare(double f) const noexcept;
  // Python's hash (the one of an equal int or float); TypeError "Cannot hash
  // a signaling NaN value" for sNaN. Python hashes a quiet NaN by its
  // identity; here every quiet NaN hashes as 0.
  std::int64_t py_hash() const;

 private:
  enum class Special : std::uint8_t { finite, infinity, qnan, snan };
  bool negative_ = false;
  Special special_ = Special::finite;
  std::string digits_ = "0";  // coefficient (or NaN payload, empty for none), ASCII, no leading zeros
  std::int64_t exponent_ = 0;
};

}  // namespace core::utils::decimal
