#include "core/utils/pynumber.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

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

}  // namespace core::utils::pynumber
