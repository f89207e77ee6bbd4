#pragma once

// Python's decimal.Decimal: sign, coefficient digits and exponent kept as
// given ("1.50" stays "1.50"), NaN, sNaN and infinities; exact conversion from
// a double, Python's text grammar, str and repr, quantize with HALF_UP or
// HALF_EVEN under the default context (28 digits), and comparison and hashing
// consistent with int and float.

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

enum class Rounding { half_up, half_even };

class Decimal {
 public:
  Decimal();  // Decimal('0')
  // Decimal(text): Python's grammar (blanks stripped, underscores between
  // digits, any Unicode decimal digit, "Inf", "Infinity", "NaN", "sNaN" with
  // payload, any case); InvalidOperation "[<class 'decimal.ConversionSyntax'>]".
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
  // than 28 digits or an operand is NaN (sNaN signals).
  Decimal quantize(const Decimal& exp, Rounding rounding) const;
  // d.scaleb(n): exact scaling by a power of ten.
  Decimal scaleb(std::int64_t n) const;
  // abs(d) / copy_abs(): a zero made absolute keeps its exponent.
  Decimal copy_abs() const;
  // The exponent of a finite value.
  std::int64_t exponent() const;
  // int(d): truncated toward zero; ValueError for NaN, OverflowError for infinity.
  bigint::BigInt to_integer() const;
  // float(d).
  double to_double() const;

  // Python's comparisons: NaN equals nothing; ordering a NaN raises
  // InvalidOperation for sNaN and quiet NaN alike (Python's `<`).
  friend bool operator==(const Decimal& a, const Decimal& b) noexcept;
  // nullopt when unordered (a NaN is involved).
  std::optional<int> compare(const Decimal& other) const noexcept;
  std::optional<int> compare(const bigint::BigInt& i) const noexcept;
  std::optional<int> compare(double f) const noexcept;
  // Python's hash (the one of an equal int or float); TypeError "Cannot hash
  // a signaling NaN value." for sNaN.
  std::int64_t py_hash() const;

 private:
  enum class Special : std::uint8_t { finite, infinity, qnan, snan };
  bool negative_ = false;
  Special special_ = Special::finite;
  std::string digits_ = "0";  // coefficient (or NaN payload), ASCII, no leading zeros
  std::int64_t exponent_ = 0;
};

}  // namespace core::utils::decimal
