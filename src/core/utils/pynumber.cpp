#include "core/utils/pynumber.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/repr.hpp"
#include "core/utils/text.hpp"

namespace core::utils::pynumber {

namespace {

// The shortest round-trip digits of a finite, nonzero |f| and its decimal
// exponent: |f| = d.ddd × 10**exp. Returns the number of digits.
int shortest_digits(double f, char* digits, int& exp) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  if (*p == '-') ++p;
  int n = 0;
  digits[n++] = *p++;
  if (*p == '.') {
    ++p;
    while (*p != 'e') digits[n++] = *p++;
  }
  ++p;  // 'e'
  bool neg = *p == '-';
  ++p;
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  exp = neg ? -e : e;
  return n;
}

// The ASCII white space that float() and int() strip: Unicode white space
// outside ASCII becomes a blank first, while 1C-1F (str.isspace, but ASCII)
// stay as they are and are refused.
bool ascii_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The ASCII form in which Python reads a number's text: ASCII as it is,
// other white space as a blank, other decimal digits as their ASCII digit
// (when accepted), and the first other character as "?", where it ends.
// `text` itself when it is ASCII.
std::string_view ascii_form(std::string_view text, Digits digits, std::string& buffer) {
  std::size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  if (i == text.size()) return text;
  buffer.assign(text.substr(0, i));
  while (i < text.size()) {
    const char32_t cp = core::utils::next_code_point(text, i);
    if (cp < 0x80) {
      buffer.push_back(static_cast<char>(cp));
    } else if (pystr::isspace(cp)) {
      buffer.push_back(' ');
    } else if (int d = digits == Digits::unicode ? pystr::decimal_value(cp) : -1; d >= 0) {
      buffer.push_back(static_cast<char>('0' + d));
    } else {
      buffer.push_back('?');
      break;
    }
  }
  return buffer;
}

// The message texts repeat the text as given, as repr() shows it; int()
// cuts that to 200 characters.
[[noreturn]] void refuse_float(std::string_view text) {
  throw ValueError("could not convert string to float: " + py_repr(text));
}
[[noreturn]] void refuse_int(std::string_view text) {
  throw ValueError("invalid literal for int() with base 10: " +
                   core::utils::first_code_points(py_repr(text), 200));
}

bool equals_lower(std::string_view s, std::string_view lower) noexcept {
  if (s.size() != lower.size()) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// Whether the number (digits, a point, an exponent: already checked) is
// above 1: its first significant digit stands before the point, after the
// exponent is applied. Decides overflow from underflow.
bool magnitude_above_one(std::string_view s) {
  std::size_t i = 0;
  std::int64_t lead = 0;  // position of the first significant digit: 10**lead
  bool seen = false, point = false;
  std::int64_t int_digits = 0, frac_zeros = 0;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    const char c = s[i];
    if (c == '.') {
      point = true;
    } else if (c == '_') {
    } else if (!seen && c == '0') {
      if (point) ++frac_zeros;
    } else {
      if (!seen && point) lead = -frac_zeros - 1;
      seen = true;
      if (!point) ++int_digits;
    }
  }
  if (!seen) return false;
  if (int_digits > 0) lead = int_digits - 1;
  std::int64_t exp = 0;
  bool neg = false;
  if (i < s.size()) {
    ++i;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    for (; i < s.size(); ++i) {
      if (s[i] == '_') continue;
      if (exp < 1'000'000'000'000) exp = exp * 10 + (s[i] - '0');
    }
  }
  return lead + (neg ? -exp : exp) > 0;
}

}  // namespace

std::string float_repr(double f) {
  if (std::isnan(f)) return "nan";
  if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
  if (f == 0) return std::signbit(f) ? "-0.0" : "0.0";
  char digits[24];
  int exp = 0;
  int n = shortest_digits(f, digits, exp);
  char out[40];
  int o = 0;
  if (std::signbit(f)) out[o++] = '-';
  if (exp < -4 || exp >= 16) {
    out[o++] = digits[0];
    if (n > 1) {
      out[o++] = '.';
      std::memcpy(out + o, digits + 1, static_cast<std::size_t>(n - 1));
      o += n - 1;
    }
    out[o++] = 'e';
    out[o++] = exp < 0 ? '-' : '+';
    int a = exp < 0 ? -exp : exp;
    if (a >= 100) {
      out[o++] = static_cast<char>('0' + a / 100);
      a %= 100;
    }
    out[o++] = static_cast<char>('0' + a / 10);
    out[o++] = static_cast<char>('0' + a % 10);
  } else if (exp >= 0) {
    // exp + 1 integral digits, zero-padded, then the fraction or ".0".
    int whole = exp + 1;
    for (int k = 0; k < whole; ++k) out[o++] = k < n ? digits[k] : '0';
    out[o++] = '.';
    if (n > whole) {
      std::memcpy(out + o, digits + whole, static_cast<std::size_t>(n - whole));
      o += n - whole;
    } else {
      out[o++] = '0';
    }
  } else {
    out[o++] = '0';
    out[o++] = '.';
    for (int k = 0; k < -exp - 1; ++k) out[o++] = '0';
    std::memcpy(out + o, digits, static_cast<std::size_t>(n));
    o += n;
  }
  return std::string(out, static_cast<std::size_t>(o));
}

double parse_float(std::string_view text, Digits digits) {
  std::string buffer;
  const std::string_view a = ascii_form(text, digits, buffer);
  std::size_t b = 0, e = a.size();
  while (b < e && ascii_space(a[b])) ++b;
  while (e > b && ascii_space(a[e - 1])) --e;
  std::size_t p = b;
  bool negative = false;
  if (p < e && (a[p] == '+' || a[p] == '-')) negative = a[p++] == '-';
  const std::string_view body = a.substr(p, e - p);
  if (body.empty()) refuse_float(text);
  const double sign = negative ? -1.0 : 1.0;
  if (!ascii_digit(body[0]) && body[0] != '.') {
    if (equals_lower(body, "inf") || equals_lower(body, "infinity")) {
      return sign * std::numeric_limits<double>::infinity();
    }
    if (equals_lower(body, "nan")) return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    refuse_float(text);
  }
  // digits [. digits] [e [sign] digits], a digit before or after the point;
  // "_" only between two digits.
  std::size_t i = 0;
  std::size_t mantissa_digits = 0, exponent_digits = 0;
  bool underscores = false;
  auto run = [&](std::size_t& count) {
    while (i < body.size()) {
      const char c = body[i];
      if (ascii_digit(c)) {
        ++count;
      } else if (c == '_' && i > 0 && ascii_digit(body[i - 1]) && i + 1 < body.size() &&
                 ascii_digit(body[i + 1])) {
        underscores = true;
      } else {
        break;
      }
      ++i;
    }
  };
  run(mantissa_digits);
  if (i < body.size() && body[i] == '.') {
    ++i;
    run(mantissa_digits);
  }
  if (mantissa_digits == 0) refuse_float(text);
  if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    run(exponent_digits);
    if (exponent_digits == 0) refuse_float(text);
  }
  if (i != body.size()) refuse_float(text);

  double value = 0;
  std::from_chars_result r{};
  if (!underscores) {
    r = std::from_chars(body.data(), body.data() + body.size(), value);
    if (r.ptr != body.data() + body.size() && r.ec == std::errc{}) refuse_float(text);
  } else {
    std::string clean;
    clean.reserve(body.size());
    for (char c : body) {
      if (c != '_') clean.push_back(c);
    }
    r = std::from_chars(clean.data(), clean.data() + clean.size(), value);
    if (r.ptr != clean.data() + clean.size() && r.ec == std::errc{}) refuse_float(text);
  }
  if (r.ec == std::errc::result_out_of_range) {
    value = magnitude_above_one(body) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (r.ec != std::errc{}) {
    refuse_float(text);
  }
  return negative ? -value : value;
}

bigint::BigInt parse_int(std::string_view text, Digits digits) {
  std::string buffer;
  const std::string_view a = ascii_form(text, digits, buffer);
  std::size_t i = 0;
  while (i < a.size() && ascii_space(a[i])) ++i;
  bool negative = false;
  if (i < a.size() && (a[i] == '+' || a[i] == '-')) negative = a[i++] == '-';
  if (i == a.size() || !ascii_digit(a[i])) refuse_int(text);
  const std::size_t start = i;
  std::size_t count = 0;
  while (i < a.size()) {
    if (ascii_digit(a[i])) {
      ++count;
    } else if (a[i] == '_') {
      if (a[i - 1] == '_') refuse_int(text);
    } else {
      break;
    }
    ++i;
  }
  if (a[i - 1] == '_') refuse_int(text);
  const std::size_t end = i;
  if (count > 4300) {
    throw ValueError("Exceeds the limit (4300 digits) for integer string conversion: value has " +
                     std::to_string(count) +
                     " digits; use sys.set_int_max_str_digits() to increase the limit");
  }
  while (i < a.size() && ascii_space(a[i])) ++i;
  if (i != a.size()) refuse_int(text);

  if (count <= 18) {
    std::int64_t v = 0;
    for (std::size_t k = start; k < end; ++k) {
      if (a[k] != '_') v = v * 10 + (a[k] - '0');
    }
    return bigint::BigInt(negative ? -v : v);
  }
  std::string clean;
  clean.reserve(count + 1);
  if (negative) clean.push_back('-');
  for (std::size_t k = start; k < end; ++k) {
    if (a[k] != '_') clean.push_back(a[k]);
  }
  return bigint::BigInt::from_decimal_digits(clean);
}

}  // namespace core::utils::pynumber
