#pragma once

// Python's int of any size, for the values beyond int64 (the dynamic value
// holds smaller ones inline). Exact arithmetic and comparison; conversions
// with Python's errors. A value is safe to read from any number of threads;
// a moved-from value reads as 0. Memory exhaustion throws std::bad_alloc.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace core::utils::bigint {

class BigInt {
 public:
  BigInt();  // 0
  BigInt(std::int64_t v);
  static BigInt from_uint64(std::uint64_t v);
  // An optional sign and ASCII decimal digits, nothing else (the grammars of
  // int() and JSON are checked by their callers); ValueError otherwise. Any
  // number of digits, in less than quadratic time for long texts.
  static BigInt from_decimal_digits(std::string_view text);
  // The exact value of a finite double (its integral part: Python's int(f));
  // OverflowError "cannot convert float infinity to integer", ValueError
  // "cannot convert float NaN to integer".
  static BigInt from_double(double f);

  BigInt(const BigInt&);
  BigInt(BigInt&&) noexcept;
  BigInt& operator=(const BigInt&);
  BigInt& operator=(BigInt&&) noexcept;
  ~BigInt();

  bool fits_int64() const noexcept;
  std::optional<std::int64_t> to_int64() const noexcept;
  // float(i): correctly rounded; OverflowError "int too large to convert to float".
  double to_double() const;
  // str(i): decimal digits with "-" when negative.
  std::string to_string() const;
  int sign() const noexcept;  // -1, 0, 1
  // Number of decimal digits of |i| (0 has 1): costs a conversion to text.
  std::size_t digit_count() const;
  // int.bit_length(): bits of |i| (0 has 0), at once.
  std::size_t bit_length() const noexcept;

  friend BigInt operator+(const BigInt& a, const BigInt& b);
  friend BigInt operator-(const BigInt& a, const BigInt& b);
  friend BigInt operator*(const BigInt& a, const BigInt& b);
  BigInt operator-() const;
  // Python's floor division and modulo; ZeroDivisionError "integer division or modulo by zero".
  static BigInt floordiv(const BigInt& a, const BigInt& b);
  static BigInt mod(const BigInt& a, const BigInt& b);
  static BigInt pow10(unsigned exponent);

  friend bool operator==(const BigInt& a, const BigInt& b) noexcept;
  friend std::strong_ordering operator<=>(const BigInt& a, const BigInt& b) noexcept;
  // Exact comparison with a double (NaN: unordered, compares unequal).
  std::partial_ordering compare(double f) const noexcept;

  // Python's numeric hash: the value modulo 2**61 - 1, sign kept, -1 mapped
  // to -2, so that equal ints, floats and Decimals hash alike.
  std::int64_t py_hash() const noexcept;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace core::utils::bigint
