// Python's float(), int() and decimal.Decimal() grammars on arbitrary
// bytes, with both digit sets: what one reads, its own text reads back to
// (float by repr, int by its digits, Decimal by str), and Decimal's
// arithmetic on it keeps to its refusals. ValueError and InvalidOperation
// are the expected refusals (Overflow too, for scaleb and quantize).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/utils/bigint.hpp"
#include "core/utils/decimal.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pynumber.hpp"
#include "fuzz_check.hpp"

namespace pynumber = core::utils::pynumber;
namespace decimal = core::utils::decimal;

namespace {

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  std::uint64_t x, y;
  std::memcpy(&x, &a, 8);
  std::memcpy(&y, &b, 8);
  return x == y;
}

void decimal_of(std::string_view text) {
  decimal::Decimal d;
  try {
    d = decimal::Decimal::parse(text);
  } catch (const decimal::InvalidOperation&) {
    return;
  }
  const decimal::Decimal back = decimal::Decimal::parse(d.str());
  fuzz::expect(back.str() == d.str(), "Decimal(str(d)) keeps str(d)");
  fuzz::expect(d.is_nan() || back == d, "Decimal(str(d)) == d");
  if (!d.is_snan()) (void)d.py_hash();
  if (!d.is_nan()) {
    fuzz::expect(same_double(d.to_double(), pynumber::parse_float(d.str())), "float(d) == float(str(d))");
  }
  for (const std::int64_t n : {std::int64_t{-2000055}, std::int64_t{-28}, std::int64_t{3}, std::int64_t{2000054}}) {
    try {
      (void)d.scaleb(n).str();
    } catch (const decimal::InvalidOperation&) {
    } catch (const decimal::Overflow&) {
    }
  }
  for (const char* exp : {"0.0001", "1", "1E+3"}) {
    try {
      (void)d.quantize(decimal::Decimal::parse(exp), decimal::Rounding::half_even).str();
    } catch (const decimal::InvalidOperation&) {
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto digits : {pynumber::Digits::unicode, pynumber::Digits::ascii}) {
    try {
      const double f = pynumber::parse_float(text, digits);
      fuzz::expect(same_double(pynumber::parse_float(pynumber::float_repr(f), digits), f),
                   "float(repr(f)) == f");
    } catch (const core::utils::ValueError&) {
    }
    try {
      const core::utils::bigint::BigInt i = pynumber::parse_int(text, digits);
      fuzz::expect(pynumber::parse_int(i.to_string(), digits).to_string() == i.to_string(),
                   "int(str(i)) == i");
    } catch (const core::utils::ValueError&) {
    }
  }
  decimal_of(text);
  return 0;
}
