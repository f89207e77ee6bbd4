/*
 * Converts between application numbers and whole counts of 1/scale units in big-integer decimal
 * arithmetic. Writing parses the value's text, splits it into sign, coefficient and exponent,
 * multiplies by the scale, rounds to 28 digits, then to an integer, and last checks the 64-bit
 * range. Reading splits the stored number the same way, divides a widened coefficient by the
 * scale, rounds once and converts to the nearest double. Non-finite numbers are dealt with before
 * the split, which can represent finite ones only.
 */
#include "vxl_shared/core/database/types/scaled_int_float.hpp"

#include <charconv>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>

#include "core/utils/bigint.hpp"
#include "core/utils/decimal.hpp"
#include "core/utils/errors.hpp"

namespace vxl_shared::core::database::types::scaled_int_float {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;
using ::core::utils::bigint::BigInt;
using ::core::utils::decimal::Decimal;

namespace {

constexpr std::size_t kPrecision = 28;     // the default decimal context
constexpr std::int64_t kEmax = 999999;

[[noreturn]] void invalid_operation() {
  throw ::core::utils::decimal::InvalidOperation("[<class 'decimal.InvalidOperation'>]");
}

// A finite decimal as sign, coefficient and exponent.
struct Finite {
  bool negative = false;
  BigInt coefficient;
  std::int64_t exponent = 0;
};

// From the decimal's scientific text ("-1.50", "1E+3", "0E-7").
Finite decompose(const Decimal& d) {
  // The value is (-1)^negative * coefficient * 10^exponent: "-1.50" gives true, 150 and -2, "1E+3"
  // gives false, 1 and 3.
  const std::string text = d.str();
  std::string_view s = text;
  Finite out;
  if (!s.empty() && s.front() == '-') {
    out.negative = true;
    s.remove_prefix(1);
  }
  std::int64_t exponent = 0;
  if (const auto e = s.find_first_of("eE"); e != std::string_view::npos) {
    std::string_view ex = s.substr(e + 1);
    // `std::from_chars` accepts a minus sign but no plus sign.
    if (!ex.empty() && ex.front() == '+') ex.remove_prefix(1);
    std::from_chars(ex.data(), ex.data() + ex.size(), exponent);
    s = s.substr(0, e);
  }
  std::string digits;
  digits.reserve(s.size());
  if (const auto dot = s.find('.'); dot != std::string_view::npos) {
    // Each fractional digit taken into the coefficient lowers the exponent by one: "1.5E+3"
    // becomes 15 with exponent 2.
    exponent -= static_cast<std::int64_t>(s.size() - dot - 1);
    digits.append(s.substr(0, dot));
    digits.append(s.substr(dot + 1));
  } else {
    digits.append(s);
  }
  out.coefficient = BigInt::from_decimal_digits(digits);
  out.exponent = exponent;
  return out;
}

// Rounds to `kPrecision` digits, half to even; `sticky` tells that a nonzero
// remainder lies below the coefficient's last digit.
void round_to_precision(Finite& f, bool sticky = false) {
  const std::size_t digits = f.coefficient.digit_count();
  if (digits <= kPrecision) {
    if (!sticky) return;
  }
  if (digits > kPrecision) {
    const auto drop = static_cast<unsigned>(digits - kPrecision);
    const BigInt unit = BigInt::pow10(drop);
    BigInt q = BigInt::floordiv(f.coefficient, unit);
    const BigInt r = BigInt::mod(f.coefficient, unit);
    const BigInt twice = r * BigInt(2);
    const auto cmp = twice <=> unit;
    const bool odd = BigInt::mod(q, BigInt(2)) != BigInt(0);
    // Above half rounds up. At exactly half, a sticky remainder means the true value lies above
    // the tie, so it rounds up too; otherwise only an odd quotient does, which makes the result
    // even.
    if (cmp > 0 || (cmp == 0 && (sticky || odd))) q = q + BigInt(1);
    f.exponent += drop;
    // Rounding up 28 nines carries to 10^28, which has 29 digits. Its last digit is zero, so
    // dividing by ten loses nothing.
    if (q.digit_count() > kPrecision) {
      q = BigInt::floordiv(q, BigInt(10));
      f.exponent += 1;
    }
    f.coefficient = std::move(q);
  }
}

// The integer of a finite decimal, rounded half away from zero
// (quantize(Decimal(1), ROUND_HALF_UP)), then int().
BigInt to_integer_half_up(const Finite& f) {
  const std::size_t digits = f.coefficient.digit_count();
  BigInt magnitude;
  if (f.exponent >= 0) {
    // Counting digits first refuses a large exponent without building the number: coefficient 1
    // passes with exponent 27 (28 digits) and fails with 28. Zero is exempt whatever its exponent.
    if (f.coefficient.sign() != 0 && digits + static_cast<std::size_t>(f.exponent) > kPrecision) invalid_operation();
    if (f.coefficient.sign() == 0) return BigInt(0);
    magnitude = f.coefficient * BigInt::pow10(static_cast<unsigned>(f.exponent));
  } else {
    const auto shift = static_cast<std::uint64_t>(-f.exponent);
    // A shift equal to the digit count must go on, since 5 with exponent -1 is 0.5 and rounds to
    // 1. Returning here also avoids a huge power of ten for tiny values.
    if (shift > digits) return BigInt(0);  // below 0.1
    const BigInt unit = BigInt::pow10(static_cast<unsigned>(shift));
    magnitude = BigInt::floordiv(f.coefficient, unit);
    const BigInt r = BigInt::mod(f.coefficient, unit);
    // The sign is applied only at the end, so ties move away from zero on both sides. For 1.005 at
    // scale 100 the coefficient is 100500 with exponent -3: quotient 100, remainder 500, doubled
    // 1000 equals the unit, result 101.
    if ((r * BigInt(2) <=> unit) >= 0) magnitude = magnitude + BigInt(1);
    if (magnitude.digit_count() > kPrecision) invalid_operation();
  }
  return f.negative ? -magnitude : magnitude;
}

// The nearest double of sign * coefficient * 10**exponent.
double nearest_double(const Finite& f) {
  // Handing the whole number over as text, such as "-101e-2", leaves a single correctly rounded
  // conversion; multiplying doubles by powers of ten could round more than once.
  std::string text = f.negative ? "-" : "";
  text += f.coefficient.to_string();
  text += 'e';
  text += std::to_string(f.exponent);
  double out = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // `from_chars` leaves `out` unchanged when out of range and reports overflow and underflow
    // alike. The power of ten of the leading digit tells them apart: positive means infinity,
    // otherwise zero, and the sign is kept.
    const std::int64_t adjusted = f.exponent + static_cast<std::int64_t>(f.coefficient.digit_count()) - 1;
    out = adjusted > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (f.negative) out = -out;
  }
  return out;
}

Decimal stored_decimal(const rec::SqlValue& stored) {
  if (const auto* i = std::get_if<std::int64_t>(&stored)) return Decimal::from_int(*i);
  if (const auto* f = std::get_if<double>(&stored)) return Decimal::from_double(*f);
  if (const auto* t = std::get_if<std::string>(&stored)) return Decimal::parse(*t);
  throw ::core::utils::TypeError("conversion from bytes to Decimal is not supported");
}

}  // namespace

ScaledIntFloat::ScaledIntFloat(std::int64_t scale) : scale_(scale) {
  if (scale <= 0) throw ::core::utils::ValueError("scale must be > 0");
}

std::string ScaledIntFloat::repr() const { return "ScaledIntFloat(scale=" + std::to_string(scale_) + ")"; }

bool ScaledIntFloat::equals(const rec::ColumnType& other) const noexcept {
  // The pointer form of `dynamic_cast` gives null for another type instead of throwing, as
  // `noexcept` requires.
  const auto* o = dynamic_cast<const ScaledIntFloat*>(&other);
  return o != nullptr && *o == *this;
}

std::size_t ScaledIntFloat::hash() const noexcept {
  // The pair (type, scale).
  constexpr std::size_t kTypeSeed = 0x5ca1ed1f10a7ULL;
  // Depends on the scale alone, so types that compare equal hash equally.
  return kTypeSeed ^ (std::hash<std::int64_t>{}(scale_) + 0x9e3779b97f4a7c15ULL + (kTypeSeed << 6) + (kTypeSeed >> 2));
}

rec::SqlValue ScaledIntFloat::process_bind_param(const value::Value& v) const {
  if (v.is_none()) return std::monostate{};
  const Decimal d = Decimal::parse(value::str(v));
  // These tests must precede `decompose`, which reads only a sign, digits, a point and an
  // exponent.
  if (d.is_snan() || d.is_infinite()) invalid_operation();
  if (d.is_nan()) throw ::core::utils::ValueError("cannot convert NaN to integer");
  Finite product = decompose(d);
  product.coefficient = product.coefficient * BigInt(scale_);
  round_to_precision(product);
  // Tested after rounding because a carry can raise the exponent, and before `to_integer_half_up`,
  // which would report such a number as InvalidOperation instead of Overflow.
  if (product.coefficient.sign() != 0 &&
      product.exponent + static_cast<std::int64_t>(product.coefficient.digit_count()) - 1 > kEmax)
    throw ::core::utils::decimal::Overflow("[<class 'decimal.Overflow'>]");
  const BigInt stored = to_integer_half_up(product);
  // The 28-digit limit is wider than the column: 9223372036854775808 has 19 digits and gets this
  // far, but is one above the signed 64-bit maximum.
  const auto fits = stored.to_int64();
  if (!fits) throw ::core::utils::OverflowError("Python int too large to convert to SQLite INTEGER");
  return *fits;
}

value::Value ScaledIntFloat::process_result_value(const rec::SqlValue& stored) const {
  if (rec::is_null(stored)) return value::Value();
  const Decimal d = stored_decimal(stored);
  if (d.is_snan()) invalid_operation();
  // An infinity or quiet NaN has no coefficient to divide, so it is returned as a double without
  // scaling.
  if (d.is_nan() || d.is_infinite()) return value::Value(d.to_double());
  Finite n = decompose(d);
  // Enough digits that the quotient carries more than 28 of them.
  const std::size_t have = n.coefficient.digit_count();
  // For scale 100 this is 28 + 3 + 2 = 33 digits. A stored 101 is widened by 10^30 and its
  // exponent lowered by 30, so the value is unchanged and the quotient has 31 digits, leaving the
  // rounding step digits to drop.
  const std::size_t want = kPrecision + BigInt(scale_).digit_count() + 2;
  if (have < want && n.coefficient.sign() != 0) {
    const auto k = static_cast<unsigned>(want - have);
    n.coefficient = n.coefficient * BigInt::pow10(k);
    n.exponent -= k;
  }
  const BigInt divisor(scale_);
  Finite q{n.negative, BigInt::floordiv(n.coefficient, divisor), n.exponent};
  // Floor division discards this remainder; without the flag, a quotient slightly above a tie
  // would be rounded as an exact tie.
  const bool sticky = BigInt::mod(n.coefficient, divisor) != BigInt(0);
  round_to_precision(q, sticky);
  return value::Value(nearest_double(q));
}

rec::SqlValue ScaledIntFloat::bind(const rec::Datum& v) const { return process_bind_param(rec::to_value(v)); }

rec::Datum ScaledIntFloat::result(const rec::SqlValue& stored) const {
  const value::Value v = process_result_value(stored);
  if (v.is_none()) return std::monostate{};
  return v.as_float();
}

}  // namespace vxl_shared::core::database::types::scaled_int_float
