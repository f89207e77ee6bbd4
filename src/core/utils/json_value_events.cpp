#include "core/utils/json_value_events.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "core/utils/bigint.hpp"

namespace core::utils::json_value_events {

namespace {

// Whether a number's text (of JSON's grammar, not zero) is at least 1:
// decided by the place of its first significant digit and the exponent,
// which may have any number of digits.
bool above_one(std::string_view text) {
  std::size_t i = text[0] == '-' ? 1 : 0;
  std::int64_t place = 0;  // power of ten of the first significant digit
  bool found = false;
  std::int64_t int_digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    if (!found && text[i] != '0') {
      found = true;
      place = -int_digits;
    }
    ++int_digits;
  }
  if (found) place += int_digits - 1;
  if (i < text.size() && text[i] == '.') {
    std::int64_t k = 0;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      ++k;
      if (!found && text[i] != '0') {
        found = true;
        place = -k;
      }
    }
  }
  std::int64_t exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') ++i;
    // Saturates far beyond any double; the text bounds the place.
    for (; i < text.size(); ++i) exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), std::int64_t{1} << 40);
    if (negative) exponent = -exponent;
  }
  return found && place + exponent >= 0;
}

}  // namespace

value::Value number_value(std::string_view token) {
  if (token == "NaN") return value::Value(std::numeric_limits<double>::quiet_NaN());
  if (token == "Infinity") return value::Value(std::numeric_limits<double>::infinity());
  if (token == "-Infinity") return value::Value(-std::numeric_limits<double>::infinity());
  const bool is_float = token.find_first_of(".eE") != std::string_view::npos;
  if (!is_float) {
    std::int64_t v = 0;
    const auto res = std::from_chars(token.data(), token.data() + token.size(), v);
    if (res.ec == std::errc() && res.ptr == token.data() + token.size()) return value::Value(v);
    return value::Value(bigint::BigInt::from_decimal_digits(token));
  }
  double f = 0;
  const auto res = std::from_chars(token.data(), token.data() + token.size(), f);
  if (res.ec == std::errc::result_out_of_range) {
    f = above_one(token) ? std::numeric_limits<double>::infinity() : 0.0;
    if (token[0] == '-') f = -f;
  }
  return value::Value(f);
}

}  // namespace core::utils::json_value_events
