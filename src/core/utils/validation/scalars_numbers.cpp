// int and float: Rust's number grammars as pydantic's core reads them, the
// lax readings of texts, floats and enumeration members, and the bounds.

#include "core/utils/validation/scalars.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/utils/text.hpp"
#include "core/utils/validation/scalars_detail.hpp"

namespace core::utils::validation {

using namespace detail;

namespace {

// Rust's char::is_whitespace (Unicode White_Space), which `str::trim` uses.
bool rust_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// Trims by code points, not bytes, and returns a view into s, so the caller's text must outlive
// it. For the bytes C2 A0 31 32 E3 80 80 (a no-break space, "12", an ideographic space) begin
// moves to 2 and end back from 7 to 4, which leaves "12".
std::string_view rust_trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    if (!rust_whitespace(next_code_point(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, since a code point can only
    // be decoded from its start. Stopping at begin keeps the walk inside the text, and an
    // all-blank text ends up empty.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    std::size_t i = start;
    if (!rust_whitespace(next_code_point(s, i))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

// pydantic's underscore rule: none at either end, never two in a row.
std::optional<std::string> strip_underscores(std::string_view s) {
  // The empty test comes first because front() and back() need a character. "1_000" gives "1000",
  // while "_1", "1_" and "1__0" give nothing. A text without underscores comes back unchanged.
  if (s.empty() || s.front() == '_' || s.back() == '_' || s.find("__") != std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '_') out.push_back(c);
  return out;
}

// Rust's i64/BigInt grammar: an optional sign and ASCII digits.
std::optional<value::BigInt> rust_parse_int(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Refuses both the empty text and a lone sign.
  if (i == s.size()) return std::nullopt;
  for (std::size_t j = i; j < s.size(); ++j)
    if (!is_digit(s[j])) return std::nullopt;
  std::string digits(s);
  // Only the plus is dropped; a minus stays for the BigInt reader, so "+5" is passed on as "5" and
  // "-5" as it is.
  if (digits[0] == '+') digits.erase(0, 1);
  return value::BigInt::from_decimal_digits(digits);
}

// Rust's f64 grammar.
std::optional<double> rust_parse_float(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  // The sign is taken off here and put back at the end, because std::from_chars does not accept a
  // leading plus. A sign before "nan" is accepted and has no effect.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::string_view rest = s.substr(i);
  if (ieq(rest, "inf") || ieq(rest, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (ieq(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();
  // Digits on both sides of the point go into one count, so "1." and ".5" pass while "." alone is
  // refused below.
  std::size_t j = i, mantissa_digits = 0;
  while (j < s.size() && is_digit(s[j])) ++j, ++mantissa_digits;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && is_digit(s[j])) ++j, ++mantissa_digits;
  }
  if (mantissa_digits == 0) return std::nullopt;
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    ++j;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    std::size_t exp_digits = 0;
    while (j < s.size() && is_digit(s[j])) ++j, ++exp_digits;
    // An exponent mark needs at least one digit: "1e5" and "1e+5" pass, "1e" and "1e+" do not.
    if (exp_digits == 0) return std::nullopt;
  }
  if (j != s.size()) return std::nullopt;
  std::string text(s.substr(i));
  if (!text.empty() && text[0] == '.') text.insert(text.begin(), '0');
  double f = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto res = std::from_chars(first, last, f, std::chars_format::general);
  // from_chars leaves f unchanged when the result is out of range, so the value is chosen from the
  // text: "1e400" becomes infinity and "1e-400" zero.
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, as Rust rounds.
    bool big = false;
    const auto e = text.find_first_of("eE");
    if (e == std::string::npos) {
      big = true;
    } else {
      // Reading e + 1 stays in bounds because the grammar check above demanded a digit after the
      // mark.
      big = text[e + 1] != '-';
    }
    f = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return std::nullopt;
  }
  // Negating last also keeps the sign of zero, so "-0" reads as -0.0.
  return negative ? -f : f;
}

// Null for members of every other enumeration base, even when their value is an integer.
const value::EnumMember* int_enum_member(const Value& in) {
  if (!in.is_enum()) return nullptr;
  const auto& m = in.as_enum();
  if (m.type->base() == value::EnumBase::int_enum && m.value().is_int()) return &m;
  return nullptr;
}

// Writes at most one entry, for the first bound that fails in the order le, lt, ge, gt. The tests
// are negated comparisons so that NaN, for which each comparison is false, fails whichever bound
// is set; v > *le would let it pass.
template <class T>
bool check_bounds(Run& run, const Value& in, const T& v, const std::optional<T>& ge, const std::optional<T>& gt,
                  const std::optional<T>& le, const std::optional<T>& lt) {
  if (le && !(v <= *le)) {
    run.fail("less_than_equal", in, {{"le", Value(*le)}});
    return false;
  }
  if (lt && !(v < *lt)) {
    run.fail("less_than", in, {{"lt", Value(*lt)}});
    return false;
  }
  if (ge && !(v >= *ge)) {
    run.fail("greater_than_equal", in, {{"ge", Value(*ge)}});
    return false;
  }
  if (gt && !(v > *gt)) {
    run.fail("greater_than", in, {{"gt", Value(*gt)}});
    return false;
  }
  return true;
}

// The text a lax number is read from: a str, or bytes taken as their text
// (kept in `decoded`); none in strict mode.
const std::string* lax_number_text(const Value& in, bool strict, std::string& decoded) {
  // The result points either at the text held by the input or at `decoded`, so the caller keeps
  // both alive while reading. Bytes are not checked as UTF-8 here; the number grammars decide what
  // is accepted.
  if (strict) return nullptr;
  if (const std::string* text = text_of(in)) return text;
  if (!in.is_bytes()) return nullptr;
  decoded = in.as_bytes();
  return &decoded;
}

// Lax integer reading shared by the int64 and big forms; false after an entry.
bool read_int(Run& run, const Value& in, bool strict, value::BigInt& out) {
  // Ints and int-enum members are taken before strict is looked at, so strict mode accepts them
  // too. Bools and floats are read only in lax mode.
  if (in.is_int()) {
    out = in.as_big_int();
    return true;
  }
  if (const auto* m = int_enum_member(in)) {
    out = m->value().as_big_int();
    return true;
  }
  if (in.is_bool()) {
    if (strict) {
      run.fail("int_type", in);
      return false;
    }
    out = value::BigInt(in.as_bool() ? 1 : 0);
    return true;
  }
  if (in.is_float()) {
    if (strict) {
      run.fail("int_type", in);
      return false;
    }
    const double f = in.as_float();
    // Tested before the fraction, because NaN differs from its own truncation and would otherwise
    // be reported as int_from_float.
    if (!std::isfinite(f)) {
      run.fail("finite_number", in);
      return false;
    }
    if (f != std::trunc(f)) {
      run.fail("int_from_float", in);
      return false;
    }
    // The limits are 2^63 and -2^63, both exact as doubles. The upper one is already too large for
    // int64 and the lower one still fits, hence >= beside <. Casting a double outside this range
    // would be undefined behaviour.
    if (f >= 9223372036854775808.0 || f < -9223372036854775808.0) {
      run.fail("int_parsing_size", in);
      return false;
    }
    out = value::BigInt(static_cast<std::int64_t>(f));
    return true;
  }
  std::string decoded;
  const std::string* text = lax_number_text(in, strict, decoded);
  if (!text) {
    run.fail("int_type", in);
    return false;
  }
  const std::string_view trimmed = rust_trim(*text);
  // The length is taken after trimming, so padding does not count, but a sign, underscores and a
  // zero fraction do. The check comes before any digits are converted.
  if (trimmed.size() > 4300) {
    run.fail("int_parsing_size", in);
    return false;
  }
  if (auto r = parse_int_text(trimmed)) {
    out = std::move(*r);
    return true;
  }
  run.fail("int_parsing", in);
  return false;
}

// Like read_int, takes ints and int-enum members in strict mode too. Infinities and NaN pass here
// and are left to validate_float, which knows whether they are allowed.
bool read_float(Run& run, const Value& in, bool strict, double& out) {
  if (in.is_float()) {
    out = in.as_float();
    return true;
  }
  if (in.is_int()) {
    if (in.is_big_int()) {
      try {
        out = in.as_big_int().to_double();
      } catch (const OverflowError&) {
        // JSON numbers beyond the double range read as infinities; a
        // Python int that no double holds is no number to the layer.
        if (run.json()) {
          out = in.as_big_int().sign() < 0 ? -std::numeric_limits<double>::infinity()
                                           : std::numeric_limits<double>::infinity();
          return true;
        }
        run.fail("float_type", in);
        return false;
      }
    } else {
      out = static_cast<double>(in.as_int());
    }
    return true;
  }
  if (const auto* m = int_enum_member(in)) {
    out = static_cast<double>(m->value().as_int());
    return true;
  }
  if (in.is_bool()) {
    if (strict) {
      run.fail("float_type", in);
      return false;
    }
    out = in.as_bool() ? 1.0 : 0.0;
    return true;
  }
  std::string decoded;
  const std::string* text = lax_number_text(in, strict, decoded);
  if (!text) {
    run.fail("float_type", in);
    return false;
  }
  // The text goes in untrimmed, as parse_float_text trims it itself.
  if (auto f = parse_float_text(*text)) {
    out = *f;
    return true;
  }
  run.fail("float_parsing", in);
  return false;
}

}  // namespace

// Tries three readings in turn: plain digits, digits with a fraction of zeros, digits with
// underscores. "12.000" and "12." give 12, "1_000" gives 1000 and "12.5" nothing. "1_000.0" is
// refused as well, since the zero fraction settles the result before underscores are looked at.
std::optional<value::BigInt> parse_int_text(std::string_view text) {
  const std::string_view s = rust_trim(text);
  if (auto r = rust_parse_int(s)) return r;
  if (const auto dot = s.find('.'); dot != std::string_view::npos) {
    bool zeros = true;
    for (char c : s.substr(dot + 1))
      if (c != '0') zeros = false;
    if (zeros) {
      if (auto r = rust_parse_int(s.substr(0, dot))) return r;
      return std::nullopt;
    }
  }
  if (auto stripped = strip_underscores(s)) return rust_parse_int(*stripped);
  return std::nullopt;
}

std::optional<double> parse_float_text(std::string_view text) {
  const std::string_view s = rust_trim(text);
  if (auto f = rust_parse_float(s)) return f;
  // Underscores are removed only after the plain reading has failed, so "1_000.5" is read again as
  // "1000.5".
  if (auto stripped = strip_underscores(s)) return rust_parse_float(*stripped);
  return std::nullopt;
}

bool validate_bigint(Run& run, const Value& in, const IntOptions& o, value::BigInt& out) {
  const bool strict = o.strict;
  if (!read_int(run, in, strict, out)) return false;
  auto opt = [](const std::optional<std::int64_t>& b) {
    return b ? std::optional<value::BigInt>(value::BigInt(*b)) : std::nullopt;
  };
  if (!o.ge && !o.gt && !o.le && !o.lt) return true;
  // The int64 bounds are widened to BigInt, so values beyond int64 compare exactly. The order
  // matches check_bounds, and the entries carry the bounds as given.
  const auto le = opt(o.le), lt = opt(o.lt), ge = opt(o.ge), gt = opt(o.gt);
  if (le && !(out <= *le)) return run.fail("less_than_equal", in, {{"le", Value(*o.le)}}), false;
  if (lt && !(out < *lt)) return run.fail("less_than", in, {{"lt", Value(*o.lt)}}), false;
  if (ge && !(out >= *ge)) return run.fail("greater_than_equal", in, {{"ge", Value(*o.ge)}}), false;
  if (gt && !(out > *gt)) return run.fail("greater_than", in, {{"gt", Value(*o.gt)}}), false;
  return true;
}

// A small int skips the BigInt detour. Everything else goes through read_int and is then narrowed,
// so the text "9223372036854775808" parses but fails with int_parsing_size. On false, out may
// already hold a value that broke a bound.
bool validate_int(Run& run, const Value& in, const IntOptions& o, std::int64_t& out) {
  if (in.is_int() && !in.is_big_int()) {
    out = in.as_int();
  } else {
    value::BigInt big;
    if (!read_int(run, in, o.strict, big)) return false;
    const auto v = big.to_int64();
    if (!v) {
      run.fail("int_parsing_size", in);
      return false;
    }
    out = *v;
  }
  return check_bounds<std::int64_t>(run, in, out, o.ge, o.gt, o.le, o.lt);
}

bool validate_float(Run& run, const Value& in, const FloatOptions& o, double& out) {
  if (!read_float(run, in, o.strict, out)) return false;
  // Comes before the bounds, so a forbidden NaN is reported as finite_number and not as a failed
  // bound.
  if (!o.allow_inf_nan && !std::isfinite(out)) {
    run.fail("finite_number", in);
    return false;
  }
  return check_bounds<double>(run, in, out, o.ge, o.gt, o.le, o.lt);
}

}  // namespace core::utils::validation
