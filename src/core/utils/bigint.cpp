#include "core/utils/bigint.hpp"

#include <boost/multiprecision/cpp_int.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/utils/errors.hpp"

namespace core::utils::bigint {

namespace mp = boost::multiprecision;

struct BigInt::Impl {
  mp::cpp_int v;
};

namespace {

// Python's hash modulus, the Mersenne prime 2**61 - 1.
constexpr std::uint64_t kHashModulus = (std::uint64_t{1} << 61) - 1;

const mp::cpp_int& zero() {
  static const mp::cpp_int z;
  return z;
}

// 10**19, the largest power of ten in 64 bits: digits go in by chunks of 19.
constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL;
constexpr std::size_t kChunkDigits = 19;

// Texts of more digits are split in two, so that a long text costs about
// as much as the multiplication of its halves rather than one pass per chunk.
constexpr std::size_t kSplitDigits = 1024;

// The value of a run of ASCII digits, chunk by chunk.
mp::cpp_int chunked_value(std::string_view digits) {
  mp::cpp_int v;
  std::size_t first = digits.size() % kChunkDigits;
  if (first == 0) first = kChunkDigits;
  for (std::size_t i = 0; i < digits.size();) {
    const std::size_t len = i == 0 ? first : kChunkDigits;
    std::uint64_t chunk = 0;
    for (std::size_t k = 0; k < len; ++k) chunk = chunk * 10 + static_cast<unsigned>(digits[i + k] - '0');
    if (i == 0) {
      v = chunk;
    } else {
      v *= kChunk;
      v += chunk;
    }
    i += len;
  }
  return v;
}

// The value of a run of ASCII digits: the low part is kSplitDigits times a
// power of two long, and `powers[k]` keeps 10**(kSplitDigits * 2**k) for
// every split of that size. The depth is the logarithm of the length.
mp::cpp_int digits_value(std::string_view digits, std::vector<mp::cpp_int>& powers) {
  if (digits.size() <= kSplitDigits) return chunked_value(digits);
  std::size_t k = 0, low = kSplitDigits;
  while (low * 2 < digits.size()) {
    low *= 2;
    ++k;
  }
  while (powers.size() <= k) {
    mp::cpp_int next = powers.empty() ? mp::cpp_int(mp::pow(mp::cpp_int(10), static_cast<unsigned>(kSplitDigits)))
                                      : mp::cpp_int(powers.back() * powers.back());
    powers.push_back(std::move(next));
  }
  mp::cpp_int v = digits_value(digits.substr(0, digits.size() - low), powers);
  v *= powers[k];
  v += digits_value(digits.substr(digits.size() - low), powers);
  return v;
}

}  // namespace

// A moved-from BigInt holds no Impl and reads as 0.
#define VXL_BIGINT_VALUE(x) ((x).impl_ ? (x).impl_->v : zero())

BigInt::BigInt() : impl_(std::make_unique<Impl>()) {}
BigInt::BigInt(std::int64_t v) : impl_(std::make_unique<Impl>(Impl{mp::cpp_int(v)})) {}

BigInt BigInt::from_uint64(std::uint64_t v) {
  BigInt r;
  r.impl_->v = v;
  return r;
}

BigInt BigInt::from_decimal_digits(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) throw ValueError("not a decimal integer");
  for (std::size_t k = i; k < text.size(); ++k) {
    if (text[k] < '0' || text[k] > '9') throw ValueError("not a decimal integer");
  }
  // Leading zeros add nothing (and a leading 0 is no octal prefix here).
  while (i + 1 < text.size() && text[i] == '0') ++i;
  BigInt r;
  std::vector<mp::cpp_int> powers;
  r.impl_->v = digits_value(text.substr(i), powers);
  if (negative) r.impl_->v = -r.impl_->v;
  return r;
}

BigInt BigInt::from_double(double f) {
  if (std::isnan(f)) throw ValueError("cannot convert float NaN to integer");
  if (std::isinf(f)) throw OverflowError("cannot convert float infinity to integer");
  double t = std::trunc(f);
  BigInt r;
  if (t == 0) return r;
  int exp = 0;
  double m = std::frexp(std::fabs(t), &exp);  // |t| = m * 2**exp, 0.5 <= m < 1
  // The 53 significant bits as an integer, then shifted into place.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
  mp::cpp_int& v = r.impl_->v;
  v = mant;
  if (exp >= 53) {
    v <<= (exp - 53);
  } else {
    v >>= (53 - exp);  // exact: t is integral
  }
  if (t < 0) v = -v;
  return r;
}

BigInt::BigInt(const BigInt& o) : impl_(std::make_unique<Impl>(Impl{VXL_BIGINT_VALUE(o)})) {}
BigInt::BigInt(BigInt&&) noexcept = default;
BigInt& BigInt::operator=(const BigInt& o) {
  if (this != &o) {
    if (impl_) {
      impl_->v = VXL_BIGINT_VALUE(o);
    } else {
      impl_ = std::make_unique<Impl>(Impl{VXL_BIGINT_VALUE(o)});
    }
  }
  return *this;
}
BigInt& BigInt::operator=(BigInt&&) noexcept = default;
BigInt::~BigInt() = default;

bool BigInt::fits_int64() const noexcept { return to_int64().has_value(); }

std::optional<std::int64_t> BigInt::to_int64() const noexcept {
  const mp::cpp_int& v = VXL_BIGINT_VALUE(*this);
  static const mp::cpp_int lo(std::numeric_limits<std::int64_t>::min());
  static const mp::cpp_int hi(std::numeric_limits<std::int64_t>::max());
  if (v < lo || v > hi) return std::nullopt;
  return v.convert_to<std::int64_t>();
}

double BigInt::to_double() const {
  const mp::cpp_int& v = VXL_BIGINT_VALUE(*this);
  int s = v.sign();
  if (s == 0) return 0.0;
  mp::cpp_int a = abs(v);
  std::size_t bits = mp::msb(a) + 1;
  double r;
  if (bits <= 53) {
    r = static_cast<double>(a.convert_to<std::uint64_t>());
  } else {
    // Keep 54 bits (one for rounding) and whether anything below them is set,
    // then round half to even.
    std::size_t shift = bits - 54;
    mp::cpp_int top = a >> shift;
    auto q = top.convert_to<std::uint64_t>();
    bool sticky = shift > 0 && mp::lsb(a) < shift;
    bool half = (q & 1) != 0;
    q >>= 1;
    if (half && (sticky || (q & 1) != 0)) ++q;  // may become 2**53: still exact
    if (shift + 1 > 2000) throw OverflowError("int too large to convert to float");
    r = std::ldexp(static_cast<double>(q), static_cast<int>(shift + 1));
    if (std::isinf(r)) throw OverflowError("int too large to convert to float");
  }
  return s < 0 ? -r : r;
}

std::string BigInt::to_string() const { return VXL_BIGINT_VALUE(*this).str(); }

int BigInt::sign() const noexcept { return VXL_BIGINT_VALUE(*this).sign(); }

std::size_t BigInt::bit_length() const noexcept {
  const mp::cpp_int& v = VXL_BIGINT_VALUE(*this);
  return v.is_zero() ? 0 : mp::msb(abs(v)) + 1;
}

std::size_t BigInt::digit_count() const {
  std::string s = mp::cpp_int(abs(VXL_BIGINT_VALUE(*this))).str();
  return s.size();
}

BigInt operator+(const BigInt& a, const BigInt& b) {
  BigInt r;
  r.impl_->v = VXL_BIGINT_VALUE(a) + VXL_BIGINT_VALUE(b);
  return r;
}

BigInt operator-(const BigInt& a, const BigInt& b) {
  BigInt r;
  r.impl_->v = VXL_BIGINT_VALUE(a) - VXL_BIGINT_VALUE(b);
  return r;
}

BigInt operator*(const BigInt& a, const BigInt& b) {
  BigInt r;
  r.impl_->v = VXL_BIGINT_VALUE(a) * VXL_BIGINT_VALUE(b);
  return r;
}

BigInt BigInt::operator-() const {
  BigInt r;
  r.impl_->v = -VXL_BIGINT_VALUE(*this);
  return r;
}

BigInt BigInt::floordiv(const BigInt& a, const BigInt& b) {
  const mp::cpp_int& x = VXL_BIGINT_VALUE(a);
  const mp::cpp_int& y = VXL_BIGINT_VALUE(b);
  if (y.sign() == 0) throw ZeroDivisionError("integer division or modulo by zero");
  BigInt q;
  mp::cpp_int rem;
  mp::divide_qr(x, y, q.impl_->v, rem);  // truncated
  if (rem.sign() != 0 && (rem.sign() < 0) != (y.sign() < 0)) q.impl_->v -= 1;
  return q;
}

BigInt BigInt::mod(const BigInt& a, const BigInt& b) {
  const mp::cpp_int& x = VXL_BIGINT_VALUE(a);
  const mp::cpp_int& y = VXL_BIGINT_VALUE(b);
  if (y.sign() == 0) throw ZeroDivisionError("integer division or modulo by zero");
  BigInt r;
  r.impl_->v = x % y;  // sign of x
  if (r.impl_->v.sign() != 0 && (r.impl_->v.sign() < 0) != (y.sign() < 0)) r.impl_->v += y;
  return r;
}

BigInt BigInt::pow10(unsigned exponent) {
  BigInt r;
  r.impl_->v = mp::pow(mp::cpp_int(10), exponent);
  return r;
}

bool operator==(const BigInt& a, const BigInt& b) noexcept {
  return VXL_BIGINT_VALUE(a) == VXL_BIGINT_VALUE(b);
}

std::strong_ordering operator<=>(const BigInt& a, const BigInt& b) noexcept {
  int c = VXL_BIGINT_VALUE(a).compare(VXL_BIGINT_VALUE(b));
  return c < 0 ? std::strong_ordering::less
               : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

std::partial_ordering BigInt::compare(double f) const noexcept {
  if (std::isnan(f)) return std::partial_ordering::unordered;
  if (std::isinf(f)) return f > 0 ? std::partial_ordering::less : std::partial_ordering::greater;
  const mp::cpp_int& v = VXL_BIGINT_VALUE(*this);
  double fl = std::floor(f);
  // from_double of a finite value only allocates; compare exactly with floor(f).
  mp::cpp_int g;
  {
    int exp = 0;
    double m = std::frexp(std::fabs(fl), &exp);
    if (fl != 0) {
      g = static_cast<std::uint64_t>(std::ldexp(m, 53));
      if (exp >= 53) {
        g <<= (exp - 53);
      } else {
        g >>= (53 - exp);
      }
      if (fl < 0) g = -g;
    }
  }
  int c = v.compare(g);
  if (fl == f) {
    return c < 0 ? std::partial_ordering::less
                 : c > 0 ? std::partial_ordering::greater : std::partial_ordering::equivalent;
  }
  // floor(f) < f < floor(f) + 1.
  return c <= 0 ? std::partial_ordering::less : std::partial_ordering::greater;
}

std::int64_t BigInt::py_hash() const noexcept {
  const mp::cpp_int& v = VXL_BIGINT_VALUE(*this);
  mp::cpp_int a = abs(v);
  // 2**61 ≡ 1 (mod 2**61 - 1): sum the 61-bit limbs, then reduce.
  std::uint64_t h = 0;
  while (a.sign() != 0) {
    std::uint64_t limb = (a & mp::cpp_int(kHashModulus)).convert_to<std::uint64_t>();
    h += limb;
    if (h >= kHashModulus) h -= kHashModulus;
    a >>= 61;
  }
  auto r = static_cast<std::int64_t>(h);
  if (v.sign() < 0) r = -r;
  return r == -1 ? -2 : r;
}

#undef VXL_BIGINT_VALUE

}  // namespace core::utils::bigint
