/*
 * Implements decimal arithmetic on coefficients held as ASCII digit strings, each paired with a
 * power-of-ten exponent. Values enter through the text, double and integer conversions, which
 * leave a finite coefficient without leading zeros; the zero test and the magnitude comparison
 * depend on that. The operations that may shorten a coefficient share one rounding helper and
 * check the digit and exponent limits around it. Integer and double operands are first turned into
 * exact decimals and then compared as such, while the hash reduces the same exact value modulo a
 * prime. Special values are handled before any code that reads the digits as a number.
 */
#include "core/utils/decimal.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/utils/pystr.hpp"
#include "core/utils/text.hpp"

namespace core::utils::decimal {

namespace {

// The default context: 28 digits, exponents from Emin to Emax, subnormal
// results down to Etiny.
constexpr std::int64_t kPrec = 28;
constexpr std::int64_t kEmax = 999'999;
constexpr std::int64_t kEmin = -999'999;
// The lowest exponent a result may carry: -999999 - 27 = -1000026. A number just below Emin keeps
// fewer digits the closer it comes to this floor.
constexpr std::int64_t kEtiny = kEmin - (kPrec - 1);
// The exact context in which a text is read (libmpdec's largest).
constexpr std::int64_t kMaxEmax = 999'999'999'999'999'999;
constexpr std::int64_t kMaxEtiny = -999'999'999'999'999'999 - (999'999'999'999'999'999 - 1);
// Exponent digits beyond this saturate: every bound above is far below, and
// so is the cap less any number of fraction digits a text can hold.
constexpr std::int64_t kExponentCap = 4'000'000'000'000'000'000;

[[noreturn]] void invalid() { throw InvalidOperation("[<class 'decimal.InvalidOperation'>]"); }
[[noreturn]] void syntax() { throw InvalidOperation("[<class 'decimal.ConversionSyntax'>]"); }

// Stops before the last digit, so "000" becomes "0" and not an empty string. An empty input stays
// empty.
std::string without_leading_zeros(std::string_view digits) {
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  return std::string(digits.substr(i));
}

// The digits with the last `drop` of them rounded away (drop > 0); `drop`
// may exceed their number (the result is then 0 or 1).
std::string round_away(const std::string& digits, std::int64_t drop, Rounding rounding) {
  // With half_up, "125" less one digit gives "13"; with half_even it gives "12", because the
  // dropped part is exactly a half and the kept 2 is already even.
  const auto n = static_cast<std::int64_t>(digits.size());
  std::string kept = drop >= n ? std::string() : digits.substr(0, static_cast<std::size_t>(n - drop));
  // The first dropped digit and whether any after it is nonzero.
  int first = 0;
  bool rest = false;
  // When more digits are dropped than exist, the value is below a tenth of a unit, so `first`
  // stays 0 and neither rounding mode goes up.
  if (drop <= n) {
    const auto at = static_cast<std::size_t>(n - drop);
    first = digits[at] - '0';
    rest = digits.find_first_not_of('0', at + 1) != std::string::npos;
  } else {
    rest = digits.find_first_not_of('0') != std::string::npos;
  }
  bool up = false;
  if (rounding == Rounding::half_up) {
    up = first >= 5;
  } else {
    // The parity matters only on an exact tie. An empty `kept` stands for 0 and counts as even, so
    // "5" less one digit gives "0" under half_even and "1" under half_up.
    const bool odd = !kept.empty() && ((kept.back() - '0') % 2 == 1);
    up = first > 5 || (first == 5 && (rest || odd));
  }
  if (kept.empty()) kept.push_back('0');
  if (up) {
    // Carries by hand through trailing nines: "995" less one digit keeps "99", which turns to "00"
    // and then gains a leading 1. The result "100" is one digit longer than what was kept, so
    // callers have to check the length again.
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0) {
      kept.insert(kept.begin(), '1');
    } else {
      ++kept[i - 1];
    }
  }
  return without_leading_zeros(kept);
}

// The NaN payload as an operation of the default context leaves it: its
// last 28 digits.
std::string context_payload(const std::string& payload) {
  if (static_cast<std::int64_t>(payload.size()) <= kPrec) return payload;
  // The cut can expose zeros at the front, and these are stripped again. If all 28 digits are zero
  // the payload becomes empty, which is how a NaN without payload is stored.
  std::string low = without_leading_zeros(payload.substr(payload.size() - static_cast<std::size_t>(kPrec)));
  return low == "0" ? std::string() : low;
}

// |a| <=> |b| for two finite nonzero coefficients and their exponents.
int compare_magnitude(const std::string& da, std::int64_t ea, const std::string& db, std::int64_t eb) {
  // Exponent plus length gives the place just above the leading digit, so the larger sum is the
  // larger number. This holds only because neither coefficient has leading zeros.
  const std::int64_t adj_a = ea + static_cast<std::int64_t>(da.size());
  const std::int64_t adj_b = eb + static_cast<std::int64_t>(db.size());
  if (adj_a != adj_b) return adj_a < adj_b ? -1 : 1;
  // Same position of the leading digit: compare digit by digit, the shorter
  // padded with zeros.
  const std::size_t n = std::max(da.size(), db.size());
  // For 1.50 and 1.5 both sums are 1, and "150" is compared with "15" padded to "150", so they are
  // equal. Padding while reading avoids building strings scaled to a common exponent.
  for (std::size_t i = 0; i < n; ++i) {
    const char ca = i < da.size() ? da[i] : '0';
    const char cb = i < db.size() ? db[i] : '0';
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

// Python's hash modulus 2**61 - 1 and its arithmetic.
constexpr std::uint64_t kModulus = (std::uint64_t{1} << 61) - 1;
constexpr std::int64_t kHashInf = 314159;
// Ten times this number is 9 * (2**61 - 1) + 1, which leaves the remainder 1. Multiplying by it
// therefore divides by ten in this arithmetic.
constexpr std::uint64_t kTenInverse = 2075258708292324556ULL;  // 10**-1 mod 2**61 - 1

std::uint64_t mulmod(std::uint64_t a, std::uint64_t b) {
  __extension__ using u128 = unsigned __int128;
  const u128 p = static_cast<u128>(a) * b;
  // 2**61 leaves the remainder 1, so the bits above the low 61 can simply be added to them. For
  // factors below the modulus the sum stays under 2**62, and the loop subtracts at most a couple
  // of times.
  std::uint64_t r = static_cast<std::uint64_t>(p & kModulus) + static_cast<std::uint64_t>(p >> 61);
  while (r >= kModulus) r -= kModulus;
  return r;
}

// Squares the base once per bit of the exponent, so even an exponent near 2e18 takes about 61
// rounds. An exponent of 0 gives 1.
std::uint64_t powmod(std::uint64_t base, std::uint64_t e) {
  std::uint64_t r = 1;
  while (e > 0) {
    if (e & 1) r = mulmod(r, base);
    base = mulmod(base, base);
    e >>= 1;
  }
  return r;
}

}  // namespace

Decimal::Decimal() = default;

Decimal Decimal::parse(std::string_view text) {
  // The text between str.isspace at either end.
  std::size_t b = 0, e = 0;
  {
    std::size_t i = 0;
    bool leading = true;
    while (i < text.size()) {
      // Reading a code point moves `i` past it. So `b` ends just after the leading white space and
      // `e` just after the last character that is not white space, while inner white space stays
      // between them.
      const char32_t cp = next_code_point(text, i);
      if (pystr::isspace(cp)) {
        if (leading) b = i;
      } else {
        leading = false;
        e = i;
      }
    }
    // Text that is empty or all white space becomes an empty range, which is later refused for
    // having no coefficient digits.
    if (leading) b = e = text.size();
  }
  // Its ASCII form: underscores dropped, other decimal digits as ASCII ones,
  // inner white space as a blank (refused below).
  std::string s;
  s.reserve(e - b);
  for (std::size_t i = b; i < e;) {
    const char32_t cp = next_code_point(text, i);
    if (cp == U'_') continue;
    if (cp > 0 && cp < 0x80) {
      s.push_back(static_cast<char>(cp));
    } else if (pystr::isspace(cp)) {
      s.push_back(' ');
    } else if (const int d = pystr::decimal_value(cp); d >= 0) {
      s.push_back(static_cast<char>('0' + d));
    } else {
      syntax();
    }
  }

  Decimal r;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) r.negative_ = s[i++] == '-';
  std::string_view rest = std::string_view(s).substr(i);
  auto lower_is = [](std::string_view t, std::string_view word) {
    if (t.size() != word.size()) return false;
    for (std::size_t k = 0; k < t.size(); ++k) {
      const char c = (t[k] >= 'A' && t[k] <= 'Z') ? static_cast<char>(t[k] - 'A' + 'a') : t[k];
      if (c != word[k]) return false;
    }
    return true;
  };
  auto all_digits = [](std::string_view t) {
    return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (lower_is(rest, "inf") || lower_is(rest, "infinity")) {
    r.special_ = Special::infinity;
    r.digits_ = "0";
    return r;
  }
  for (const auto& [word, kind] : {std::pair{std::string_view("nan"), Special::qnan},
                                   std::pair{std::string_view("snan"), Special::snan}}) {
    // The word must match at the start and whatever follows must be digits, so "nan12" carries the
    // payload 12 while "nanx" is a syntax error. "snan" does not begin with "nan", so the order of
    // the two words does not matter.
    if (rest.size() >= word.size() && lower_is(rest.substr(0, word.size()), word)) {
      const std::string_view payload = rest.substr(word.size());
      if (!all_digits(payload)) syntax();
      r.special_ = kind;
      r.digits_ = payload.empty() ? std::string() : without_leading_zeros(payload);
      if (r.digits_ == "0") r.digits_.clear();
      return r;
    }
  }

  std::string coefficient;
  std::int64_t fraction_digits = 0;
  std::size_t k = 0;
  while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') coefficient.push_back(rest[k++]);
  if (k < rest.size() && rest[k] == '.') {
    ++k;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') {
      coefficient.push_back(rest[k++]);
      ++fraction_digits;
    }
  }
  // Digits on one side of the point are enough: ".5" and "5." pass, while "." alone fails here.
  if (coefficient.empty()) syntax();
  std::int64_t exponent = 0;
  if (k < rest.size() && (rest[k] == 'e' || rest[k] == 'E')) {
    ++k;
    bool negative_exponent = false;
    if (k < rest.size() && (rest[k] == '+' || rest[k] == '-')) negative_exponent = rest[k++] == '-';
    const std::size_t start = k;
    while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') {
      const int digit = rest[k++] - '0';
      // Tests before multiplying, so the sum cannot overflow. Once at the cap, the exponent stays
      // there for the remaining digits, which are still consumed so that the grammar check covers
      // the whole text.
      exponent = exponent > (kExponentCap - digit) / 10 ? kExponentCap : exponent * 10 + digit;
    }
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (k == start) syntax();
    if (negative_exponent) exponent = -exponent;
  }
  if (k != rest.size()) syntax();
  r.digits_ = without_leading_zeros(coefficient);
  // "1.50" gives the coefficient 150 and the exponent -2, so its trailing zero survives. "0.00"
  // shrinks to the coefficient 0 but keeps the exponent -2.
  r.exponent_ = exponent - fraction_digits;
  // Exact or refused: beyond the widest exponent range it would round.
  const std::int64_t adjusted = r.exponent_ + static_cast<std::int64_t>(r.digits_.size()) - 1;
  if (adjusted > kMaxEmax || r.exponent_ < kMaxEtiny) invalid();
  return r;
}

Decimal Decimal::from_double(double f) {
  Decimal r;
  if (std::isnan(f)) {
    r.special_ = Special::qnan;  // always positive, as Python makes it
    r.digits_.clear();
    return r;
  }
  r.negative_ = std::signbit(f);
  if (std::isinf(f)) {
    r.special_ = Special::infinity;
    return r;
  }
  // Returns after the sign is set, so -0.0 stays negative. A zero must not go further, since the
  // loop that strips factors of two would never end on it.
  if (f == 0) return r;
  int exp2 = 0;
  const double m = std::frexp(std::fabs(f), &exp2);  // |f| = m * 2**exp2
  // A double has at most 53 significant bits, so this product is a whole number and the cast loses
  // nothing.
  auto mant = static_cast<std::uint64_t>(std::ldexp(m, 53));
  exp2 -= 53;
  // Removing the factors of two keeps the decimal as short as it can be. For 0.5 the mantissa
  // 2**52 with exponent -53 becomes 1 with exponent -1, which yields the coefficient 5 and
  // exponent -1.
  while ((mant & 1) == 0) {
    mant >>= 1;
    ++exp2;
  }
  bigint::BigInt c = bigint::BigInt::from_uint64(mant);
  if (exp2 >= 0) {
    // Multiplies in steps of at most 2**62, the largest power of two a signed 64-bit integer
    // holds.
    for (int k = 0; k < exp2; k += 62) c = c * bigint::BigInt(std::int64_t{1} << std::min(62, exp2 - k));
    r.digits_ = c.to_string();
  } else {
    // mant / 2**k = mant * 5**k / 10**k.
    const int k = -exp2;
    // 5**27 is the largest power of five that fits a signed 64-bit integer, hence the steps of 27.
    for (int done = 0; done < k; done += 27) {
      std::int64_t p = 1;
      for (int j = 0; j < std::min(27, k - done); ++j) p *= 5;
      c = c * bigint::BigInt(p);
    }
    r.digits_ = c.to_string();
    r.exponent_ = -k;
  }
  return r;
}

Decimal Decimal::from_int(const bigint::BigInt& i) {
  Decimal r;
  std::string s = i.to_string();
  if (!s.empty() && s[0] == '-') {
    r.negative_ = true;
    s.erase(0, 1);
  }
  r.digits_ = std::move(s);
  return r;
}

Decimal Decimal::from_int(std::int64_t i) { return from_int(bigint::BigInt(i)); }

bool Decimal::is_nan() const noexcept { return special_ == Special::qnan || special_ == Special::snan; }
bool Decimal::is_snan() const noexcept { return special_ == Special::snan; }
bool Decimal::is_infinite() const noexcept { return special_ == Special::infinity; }
bool Decimal::is_finite() const noexcept { return special_ == Special::finite; }
// Comparing with "0" suffices because leading zeros are stripped, so a zero coefficient has no
// other spelling. The exponent and the sign play no part.
bool Decimal::is_zero() const noexcept { return special_ == Special::finite && digits_ == "0"; }
bool Decimal::is_signed() const noexcept { return negative_; }

std::string Decimal::str() const {
  std::string out = negative_ ? "-" : "";
  switch (special_) {
    case Special::infinity:
      return out + "Infinity";
    case Special::qnan:
      return out + "NaN" + digits_;
    case Special::snan:
      return out + "sNaN" + digits_;
    case Special::finite:
      break;
  }
  // Python's to-sci-string: plain notation when the exponent is at most 0
  // and the leading digit stands no further than 6 places after the point.
  const auto n = static_cast<std::int64_t>(digits_.size());
  const std::int64_t left = exponent_ + n;
  // `left` is where the point falls, counted from the front of the digits. 150 with exponent -2
  // gives 1 and prints "1.50". 1 with exponent -6 gives -5 and prints "0.000001", but with
  // exponent -7 the point goes after the first digit and the text is "1E-7".
  const std::int64_t dot = (exponent_ <= 0 && left > -6) ? left : 1;
  if (dot <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-dot), '0');
    out += digits_;
  } else if (dot >= n) {
    out += digits_;
    out.append(static_cast<std::size_t>(dot - n), '0');
  } else {
    out.append(digits_, 0, static_cast<std::size_t>(dot));
    out += '.';
    out.append(digits_, static_cast<std::size_t>(dot), std::string::npos);
  }
  if (left != dot) {
    const std::int64_t e = left - dot;
    out += e < 0 ? "E-" : "E+";
    // |e| fits: exponents stay within about 2e18.
    out += std::to_string(e < 0 ? -e : e);
  }
  return out;
}

std::string Decimal::repr() const { return "Decimal('" + str() + "')"; }

Decimal Decimal::quantize(const Decimal& exp, Rounding rounding) const {
  // Signalling NaNs are tested first, because a quiet NaN in the other operand must not hide the
  // error.
  if (is_snan() || exp.is_snan()) invalid();
  if (is_nan() || exp.is_nan()) {
    Decimal r = is_nan() ? *this : exp;
    r.digits_ = context_payload(r.digits_);
    return r;
  }
  if (is_infinite() || exp.is_infinite()) {
    if (is_infinite() && exp.is_infinite()) return *this;
    invalid();
  }
  const std::int64_t target = exp.exponent_;
  if (target > kEmax || target < kEtiny) invalid();
  Decimal r;
  r.negative_ = negative_;
  r.exponent_ = target;
  // A zero takes the target exponent and keeps its sign without any digit check, so a negative
  // zero quantized to two places prints "-0.00".
  if (is_zero()) return r;
  if (exponent_ >= target) {
    const std::int64_t shift = exponent_ - target;
    // Checked before the zeros are appended, since the shift can be enormous and would otherwise
    // be allocated as a string.
    if (static_cast<std::int64_t>(digits_.size()) + shift > kPrec) invalid();
    r.digits_ = digits_ + std::string(static_cast<std::size_t>(shift), '0');
  } else {
    // The difference is above zero here, as the helper requires. For 2.665 to two places one digit
    // goes: half_up gives 2.67, half_even 2.66.
    r.digits_ = round_away(digits_, target - exponent_, rounding);
  }
  const auto n = static_cast<std::int64_t>(r.digits_.size());
  // Rounding can carry 28 nines into a 29th digit, so the length is tested on the finished result.
  if (n > kPrec || target + n - 1 > kEmax) invalid();
  return r;
}

Decimal Decimal::scaleb(std::int64_t n) const {
  if (is_snan()) invalid();
  if (is_nan()) {
    Decimal r = *this;
    r.digits_ = context_payload(r.digits_);
    return r;
  }
  // The range of n is checked before an infinity is returned, as Python does.
  constexpr std::int64_t kMaxJump = 2 * (kEmax + kPrec);
  // The limit is 2 * (999999 + 28) = 2000054. It also keeps the addition to the stored exponent
  // far from 64-bit overflow.
  if (n > kMaxJump || n < -kMaxJump) invalid();
  if (is_infinite()) return *this;
  // The result as the default context leaves it (rounded half to even).
  Decimal r = *this;
  r.exponent_ += n;
  if (r.is_zero()) {
    // A zero cannot overflow or underflow; only its exponent is pulled into the permitted range.
    r.exponent_ = std::clamp(r.exponent_, kEtiny, kEmax);
    return r;
  }
  // Measures the length anew at each call, because the rounding below replaces the digits.
  auto digits = [&r] { return static_cast<std::int64_t>(r.digits_.size()); };
  if (r.exponent_ + digits() - 1 > kEmax) throw Overflow("[<class 'decimal.Overflow'>]");
  if (r.exponent_ + digits() - 1 < kEmin) {
    // Rounds once, straight to Etiny; shortening to 28 digits first could round twice and change
    // the result. No length check is needed in this branch: below Emin at most 27 digits remain
    // above Etiny, and a carry adds one at most.
    if (r.exponent_ < kEtiny) {
      r.digits_ = round_away(r.digits_, kEtiny - r.exponent_, Rounding::half_even);
      r.exponent_ = kEtiny;
    }
  } else if (digits() > kPrec) {
    const std::int64_t drop = digits() - kPrec;
    r.digits_ = round_away(r.digits_, drop, Rounding::half_even);
    r.exponent_ += drop;
    if (digits() > kPrec) {  // 99..9 carried into one more digit
      // The digit removed is a zero, since only a carry through nines gets here: 29 nines become a
      // 1 followed by 28 zeros.
      r.digits_.pop_back();
      ++r.exponent_;
    }
    // The carry may have raised the leading digit by one place, so the upper limit is tested a
    // second time.
    if (r.exponent_ + digits() - 1 > kEmax) throw Overflow("[<class 'decimal.Overflow'>]");
  }
  return r;
}

Decimal Decimal::copy_abs() const {
  Decimal r = *this;
  r.negative_ = false;
  return r;
}

std::int64_t Decimal::exponent() const { return special_ == Special::finite ? exponent_ : 0; }

bigint::BigInt Decimal::to_integer() const {
  if (is_nan()) throw ValueError("cannot convert NaN to integer");
  if (is_infinite()) throw OverflowError("cannot convert Infinity to integer");
  std::string s = negative_ ? "-" : "";
  if (exponent_ >= 0) {
    // Returns before the append, so a zero with a large exponent does not build a long run of
    // zeros.
    if (is_zero()) return bigint::BigInt();
    s += digits_;
    s.append(static_cast<std::size_t>(exponent_), '0');
  } else {
    const std::int64_t drop = -exponent_;
    // No digit stands before the point, so the result is a plain zero, also for -0.5.
    if (drop >= static_cast<std::int64_t>(digits_.size())) return bigint::BigInt();
    // Cutting the digits truncates toward zero for both signs: -12.7 is 127 with exponent -1 and
    // becomes "-12".
    s.append(digits_, 0, digits_.size() - static_cast<std::size_t>(drop));
  }
  return bigint::BigInt::from_decimal_digits(s);
}

double Decimal::to_double() const {
  const double sign = negative_ ? -1.0 : 1.0;
  if (is_snan()) throw ValueError("cannot convert signaling NaN to float");
  if (is_nan()) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  if (is_infinite()) return sign * std::numeric_limits<double>::infinity();
  if (is_zero()) return sign * 0.0;
  // Correctly rounded, as float(str(d)); far outside the double range the
  // answer is known without reading.
  const std::int64_t adjusted = exponent_ + static_cast<std::int64_t>(digits_.size()) - 1;
  // Finite doubles end near 1.8e308 and the smallest subnormal is about 4.9e-324, so a margin of
  // 400 on either side cannot misjudge a value.
  if (adjusted > 400) return sign * std::numeric_limits<double>::infinity();
  if (adjusted < -400) return sign * 0.0;
  const std::string text = digits_ + "e" + std::to_string(exponent_);
  double value = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
  // `from_chars` leaves `value` untouched when the number is out of range and does not tell which
  // way it went, so the position of the leading digit decides.
  if (res.ec == std::errc::result_out_of_range) {
    value = adjusted > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return sign * value;
}

bool operator==(const Decimal& a, const Decimal& b) noexcept {
  const auto c = a.compare(b);
  return c && *c == 0;
}

std::optional<int> Decimal::compare(const Decimal& other) const noexcept {
  if (is_nan() || other.is_nan()) return std::nullopt;
  // The sign of each value: -1, 0, 1 (any zero is 0).
  auto sign_of = [](const Decimal& d) { return d.is_zero() ? 0 : d.negative_ ? -1 : 1; };
  const int sa = sign_of(*this), sb = sign_of(other);
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  int magnitude;
  if (is_infinite() || other.is_infinite()) {
    // The signs already agree here, so two infinities are equal and a single one has the larger
    // magnitude. The last line turns the answer round for negatives.
    magnitude = is_infinite() == other.is_infinite() ? 0 : is_infinite() ? 1 : -1;
  } else {
    magnitude = compare_magnitude(digits_, exponent_, other.digits_, other.exponent_);
  }
  return sa < 0 ? -magnitude : magnitude;
}

std::optional<int> Decimal::compare(const bigint::BigInt& i) const noexcept {
  try {
    return compare(from_int(i));
  } catch (...) {  // only memory can fail here
    return std::nullopt;
  }
}

std::optional<int> Decimal::compare(double f) const noexcept {
  try {
    // The double is expanded to its exact binary value, not its shortest text. The double 0.1 is
    // slightly above one tenth, so Decimal 0.1 compares as less than it.
    return compare(from_double(f));
  } catch (...) {
    return std::nullopt;
  }
}

std::int64_t Decimal::py_hash() const {
  if (is_snan()) throw TypeError("Cannot hash a signaling NaN value");
  // Python hashes a NaN by its identity; every NaN value here hashes alike.
  if (is_nan()) return 0;
  if (is_infinite()) return negative_ ? -kHashInf : kHashInf;
  std::uint64_t c = 0;
  for (char d : digits_) {
    // Takes the coefficient digit by digit, so its length does not matter. The sum exceeds the
    // modulus by 8 at most, and one subtraction brings it back.
    c = mulmod(c, 10) + static_cast<std::uint64_t>(d - '0');
    if (c >= kModulus) c -= kModulus;
  }
  // A negative exponent multiplies by the inverse of ten, so 1.5 and 1.50 hash alike: 15 times one
  // inverse equals 150 times two.
  const std::uint64_t scale = exponent_ >= 0 ? powmod(10, static_cast<std::uint64_t>(exponent_))
                                             : powmod(kTenInverse, static_cast<std::uint64_t>(-exponent_));
  auto h = static_cast<std::int64_t>(mulmod(c, scale));
  if (negative_) h = -h;
  // CPython reserves -1 as its error mark, so the decimal -1 hashes to -2, like the integer.
  return h == -1 ? -2 : h;
}

}  // namespace core::utils::decimal
