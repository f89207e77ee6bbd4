#include "core/utils/validation/scalars.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/utils/text.hpp"

namespace core::utils::validation {

namespace {

using value::Value;

// Rust's char::is_whitespace (Unicode White_Space), which `str::trim` uses.
bool rust_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view rust_trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t i = begin;
    if (!rust_whitespace(next_code_point(s, i))) break;
    begin = i;
  }
  std::size_t end = s.size();
  while (end > begin) {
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
  if (s.empty() || s.front() == '_' || s.back() == '_' || s.find("__") != std::string_view::npos) return std::nullopt;
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '_') out.push_back(c);
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Rust's i64/BigInt grammar: an optional sign and ASCII digits.
std::optional<value::BigInt> rust_parse_int(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i == s.size()) return std::nullopt;
  for (std::size_t j = i; j < s.size(); ++j)
    if (!is_digit(s[j])) return std::nullopt;
  std::string digits(s);
  if (digits[0] == '+') digits.erase(0, 1);
  return value::BigInt::from_decimal_digits(digits);
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Rust's f64 grammar.
std::optional<double> rust_parse_float(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const std::string_view rest = s.substr(i);
  if (ieq(rest, "inf") || ieq(rest, "infinity"))
    return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
  if (ieq(rest, "nan")) return std::numeric_limits<double>::quiet_NaN();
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
    if (exp_digits == 0) return std::nullopt;
  }
  if (j != s.size()) return std::nullopt;
  std::string text(s.substr(i));
  if (!text.empty() && text[0] == '.') text.insert(0, "0");
  double f = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto res = std::from_chars(first, last, f, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow gives infinity, underflow zero, as Rust rounds.
    bool big = false;
    const auto e = text.find_first_of("eE");
    if (e == std::string::npos) {
      big = true;
    } else {
      big = text[e + 1] != '-';
    }
    f = big ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (res.ec != std::errc() || res.ptr != last) {
    return std::nullopt;
  }
  return negative ? -f : f;
}

const value::EnumMember* text_enum_member(const Value& in) {
  if (!in.is_enum()) return nullptr;
  const auto& m = in.as_enum();
  const auto base = m.type->base();
  if ((base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) && m.value().is_text()) return &m;
  return nullptr;
}

const value::EnumMember* int_enum_member(const Value& in) {
  if (!in.is_enum()) return nullptr;
  const auto& m = in.as_enum();
  if (m.type->base() == value::EnumBase::int_enum && m.value().is_int()) return &m;
  return nullptr;
}

// The text of a str or str-enum member (lax: also valid UTF-8 bytes).
const std::string* text_of(const Value& in) {
  if (in.is_text()) return &in.as_text();
  if (const auto* m = text_enum_member(in)) return &m->value().as_text();
  return nullptr;
}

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

// Lax integer reading shared by the int64 and big forms; false after an entry.
bool read_int(Run& run, const Value& in, bool strict, value::BigInt& out) {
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
    if (!std::isfinite(f)) {
      run.fail("finite_number", in);
      return false;
    }
    if (f != std::trunc(f)) {
      run.fail("int_from_float", in);
      return false;
    }
    if (f >= 9223372036854775808.0 || f < -9223372036854775808.0) {
      run.fail("int_parsing_size", in);
      return false;
    }
    out = value::BigInt(static_cast<std::int64_t>(f));
    return true;
  }
  const std::string* text = text_of(in);
  std::string decoded;
  if (!text && in.is_bytes() && !strict) {
    decoded = in.as_bytes();
    text = &decoded;
  }
  if (!text || strict) {
    run.fail("int_type", in);
    return false;
  }
  const std::string_view trimmed = rust_trim(*text);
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
  const std::string* text = text_of(in);
  std::string decoded;
  if (!text && in.is_bytes() && !strict) {
    decoded = in.as_bytes();
    text = &decoded;
  }
  if (!text || strict) {
    run.fail("float_type", in);
    return false;
  }
  if (auto f = parse_float_text(*text)) {
    out = *f;
    return true;
  }
  run.fail("float_parsing", in);
  return false;
}

// ---------------------------------------------------------------------------
// speedate's grammar.
int two_digits(std::string_view s, std::size_t at) {
  if (at + 2 > s.size() || !is_digit(s[at]) || !is_digit(s[at + 1])) return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

std::optional<value::Date> parse_date_prefix(std::string_view s, std::string& error) {
  if (s.size() < 10) {
    error = "input is too short";
    return std::nullopt;
  }
  int year = 0;
  for (int i = 0; i < 4; ++i) {
    if (!is_digit(s[static_cast<std::size_t>(i)])) {
      error = "invalid character in year";
      return std::nullopt;
    }
    year = year * 10 + (s[static_cast<std::size_t>(i)] - '0');
  }
  if (s[4] != '-') {
    error = "invalid date separator, expected `-`";
    return std::nullopt;
  }
  const int month = two_digits(s, 5);
  if (month < 0) {
    error = "invalid character in month";
    return std::nullopt;
  }
  if (s[7] != '-') {
    error = "invalid date separator, expected `-`";
    return std::nullopt;
  }
  const int day = two_digits(s, 8);
  if (day < 0) {
    error = "invalid character in day";
    return std::nullopt;
  }
  if (month < 1 || month > 12) {
    error = "month value is outside expected range of 1-12";
    return std::nullopt;
  }
  if (day < 1 || day > days_in_month(year == 0 ? 2000 : year, month)) {
    error = "day value is outside expected range";
    return std::nullopt;
  }
  return value::Date{year, month, day};
}

// speedate's number reading of a timestamp text: an int, a float or neither.
struct IntFloat {
  enum { none, integer, floating } kind = none;
  std::int64_t i = 0;
  double f = 0;
};

IntFloat float_parse_text(std::string_view s) {
  IntFloat r;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0, j = i;
  while (j < s.size() && is_digit(s[j])) ++j, ++digits;
  if (digits == 0) return r;
  if (j == s.size()) {
    std::int64_t v = 0;
    auto res = std::from_chars(s.data() + (s[0] == '+' ? 1 : 0), s.data() + s.size(), v);
    if (res.ec != std::errc()) return r;
    r.kind = IntFloat::integer;
    r.i = v;
    return r;
  }
  if (s[j] != '.') return r;
  ++j;
  while (j < s.size() && is_digit(s[j])) ++j;
  if (j != s.size()) return r;
  double f = 0;
  std::string text(s.substr(s[0] == '+' ? 1 : 0));
  auto res = std::from_chars(text.data(), text.data() + text.size(), f);
  if (res.ec != std::errc()) return r;
  r.kind = IntFloat::floating;
  r.f = f;
  return r;
}

// Timestamps beyond this many seconds (either side of 1970) are read as
// milliseconds.
constexpr std::int64_t kMsWatershed = 20'000'000'000;
constexpr const char* kAfter9999 = "dates after 9999 are not supported as unix timestamps";
constexpr const char* kBefore0000 = "dates before 0000 are not supported as unix timestamps";

// A Unix timestamp (seconds, or milliseconds beyond the watershed) plus
// microseconds, as speedate reads it; Python's datetime has no year 0.
std::optional<value::DateTime> from_timestamp(std::int64_t ts, std::int64_t micro, std::string& error) {
  if (ts == std::numeric_limits<std::int64_t>::min()) {
    error = kBefore0000;
    return std::nullopt;
  }
  std::int64_t seconds = ts;
  if (ts > kMsWatershed || ts < -kMsWatershed) {
    seconds = ts / 1000;
    std::int64_t ms = ts % 1000;
    if (ms < 0) {
      seconds -= 1;
      ms += 1000;
    }
    micro += ms * 1000;
  }
  if (micro >= 1'000'000) {
    seconds += micro / 1'000'000;
    micro %= 1'000'000;
  }
  // 0000-01-01 .. 9999-12-31 for speedate; year 0 is Python's refusal.
  constexpr std::int64_t kYear0 = -62167219200, kYear1 = -62135596800, kYear10000 = 253402300800;
  if (seconds < kYear0) {
    error = kBefore0000;
    return std::nullopt;
  }
  if (seconds >= kYear10000) {
    error = kAfter9999;
    return std::nullopt;
  }
  if (seconds < kYear1) {
    error = "year 0 is out of range";
    return std::nullopt;
  }
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  // days since 1970-01-01 to civil.
  const value::Date epoch{1970, 1, 1};
  const value::Date d = datetime::civil_from_days(datetime::days_from_civil(epoch) + days);
  value::DateTime dt;
  dt.date = d;
  dt.time.hour = static_cast<int>(rem / 3600);
  dt.time.minute = static_cast<int>(rem % 3600 / 60);
  dt.time.second = static_cast<int>(rem % 60);
  dt.time.microsecond = static_cast<int>(micro);
  dt.time.utc_offset_seconds = 0;
  return dt;
}

// An integer timestamp too wide for 64 bits: out of range on its side.
std::optional<value::DateTime> big_timestamp(const value::BigInt& ts, std::string& error) {
  error = ts.sign() < 0 ? kBefore0000 : kAfter9999;
  return std::nullopt;
}

std::optional<value::DateTime> rfc3339_datetime(std::string_view s, std::string& error) {
  auto date = parse_date_prefix(s, error);
  if (!date) return std::nullopt;
  if (s.size() < 11 || (s[10] != 'T' && s[10] != 't' && s[10] != ' ' && s[10] != '_')) {
    error = s.size() < 11 ? "input is too short" : "invalid datetime separator, expected `T`, `t`, `_` or space";
    return std::nullopt;
  }
  const std::size_t off = 11;
  if (s.size() - off < 5) {
    error = "input is too short";
    return std::nullopt;
  }
  const int hour = two_digits(s, off);
  if (hour < 0) {
    error = "invalid character in hour";
    return std::nullopt;
  }
  if (s[off + 2] != ':') {
    error = "invalid time separator, expected `:`";
    return std::nullopt;
  }
  const int minute = two_digits(s, off + 3);
  if (minute < 0) {
    error = "invalid character in minute";
    return std::nullopt;
  }
  std::size_t length = 5;
  int second = 0;
  int micro = 0;
  if (off + 5 < s.size() && s[off + 5] == ':') {
    second = two_digits(s, off + 6);
    if (second < 0) {
      error = off + 8 > s.size() ? "input is too short" : "invalid character in second";
      return std::nullopt;
    }
    length = 8;
    if (off + 8 < s.size() && (s[off + 8] == '.' || s[off + 8] == ',')) {
      length = 9;
      std::size_t i = 0;
      while (off + length + i < s.size() && is_digit(s[off + length + i])) {
        if (i < 6) micro = micro * 10 + (s[off + length + i] - '0');
        ++i;
      }
      if (i == 0) {
        error = "second fraction missing";
        return std::nullopt;
      }
      for (std::size_t k = i; k < 6; ++k) micro *= 10;
      length += i;
    }
  }
  if (hour > 23) {
    error = "hour value is outside expected range of 0-23";
    return std::nullopt;
  }
  if (minute > 59) {
    error = "minute value is outside expected range of 0-59";
    return std::nullopt;
  }
  if (second > 59) {
    error = "second value is outside expected range of 0-59";
    return std::nullopt;
  }
  std::optional<std::int32_t> offset;
  std::size_t pos = off + length;
  if (pos < s.size()) {
    const char c = s[pos];
    if (c == 'Z' || c == 'z') {
      offset = 0;
      ++pos;
    } else if (c == '+' || c == '-') {
      const int sign = c == '-' ? -1 : 1;
      const int h = two_digits(s, pos + 1);
      if (h < 0) {
        error = "invalid timezone hour";
        return std::nullopt;
      }
      pos += 3;
      if (pos < s.size() && s[pos] == ':') ++pos;
      int m = 0;
      if (pos < s.size()) {
        m = two_digits(s, pos);
        if (m < 0) {
          error = "invalid timezone minute";
          return std::nullopt;
        }
        pos += 2;
      }
      const int total = h * 3600 + m * 60;
      if (h >= 24 || m >= 60) {
        error = "timezone offset must be less than 24 hours";
        return std::nullopt;
      }
      offset = sign * total;
    } else {
      error = "unexpected extra characters at the end of the input";
      return std::nullopt;
    }
  }
  if (pos != s.size()) {
    error = "unexpected extra characters at the end of the input";
    return std::nullopt;
  }
  value::DateTime dt;
  dt.date = *date;
  dt.time.hour = hour;
  dt.time.minute = minute;
  dt.time.second = second;
  dt.time.microsecond = micro;
  dt.time.utc_offset_seconds = offset;
  return dt;
}

// A float timestamp: its whole part (saturated to 64 bits) as above, its
// fraction rounded to the microsecond; the fraction counts milliseconds
// where the float lies beyond the watershed.
std::optional<value::DateTime> float_timestamp(double f, std::string& error) {
  if (std::isnan(f)) {
    error = "NaN values not permitted";
    return std::nullopt;
  }
  constexpr double kLimit = 9223372036854775808.0;  // 2**63
  const double whole = std::floor(f);
  std::int64_t ts = 0;
  if (whole >= kLimit) ts = std::numeric_limits<std::int64_t>::max();
  else if (whole < -kLimit) ts = std::numeric_limits<std::int64_t>::min();
  else ts = static_cast<std::int64_t>(whole);
  std::int64_t micro = 0;
  if (std::isfinite(f)) {
    const double scale = std::fabs(f) > static_cast<double>(kMsWatershed) ? 1'000.0 : 1'000'000.0;
    micro = static_cast<std::int64_t>(std::round(std::fabs(f - std::trunc(f)) * scale));
  }
  return from_timestamp(ts, micro, error);
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string enum_label(const value::EnumType& type) { return type.name(); }

}  // namespace

// ---------------------------------------------------------------------------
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
  if (auto stripped = strip_underscores(s)) return rust_parse_float(*stripped);
  return std::nullopt;
}

std::optional<value::DateTime> parse_datetime_text(std::string_view s, std::string& error) {
  if (auto dt = rfc3339_datetime(s, error)) return dt;
  const std::string first_error = error;
  const IntFloat n = float_parse_text(s);
  if (n.kind == IntFloat::integer) return from_timestamp(n.i, 0, error);
  if (n.kind == IntFloat::floating) return float_timestamp(n.f, error);
  error = first_error;
  return std::nullopt;
}

std::optional<value::Date> parse_date_text(std::string_view s, std::string& error) {
  auto d = parse_date_prefix(s, error);
  if (d && s.size() > 10) {
    error = "unexpected extra characters at the end of the input";
    d.reset();
  }
  if (d) return d;
  const std::string first_error = error;
  const IntFloat n = float_parse_text(s);
  if (n.kind == IntFloat::integer) {
    auto dt = from_timestamp(n.i, 0, error);
    if (!dt) return std::nullopt;
    if (dt->time.hour || dt->time.minute || dt->time.second || dt->time.microsecond) {
      error = "unexpected time component";
      return std::nullopt;
    }
    return dt->date;
  }
  error = first_error;
  return std::nullopt;
}

std::optional<value::DateTime> datetime_from_unix(double seconds, std::string& error) {
  return float_timestamp(seconds, error);
}

std::optional<value::Uuid> parse_uuid_text(std::string_view input, std::string& error) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string_view body;
  bool hyphenated = false;
  if (input.size() == 32) {
    body = input;
  } else if (input.size() == 36) {
    body = input;
    hyphenated = true;
  } else if (input.size() == 38 && input.front() == '{' && input.back() == '}') {
    body = input.substr(1, 36);
    hyphenated = true;
  } else if (input.size() == 45 && input.substr(0, 9) == "urn:uuid:") {
    body = input.substr(9);
    hyphenated = true;
  }
  bool ok = !body.empty();
  value::Uuid u;
  if (ok) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < body.size() && ok; ++i) {
      if (hyphenated && (i == 8 || i == 13 || i == 18 || i == 23)) {
        if (body[i] != '-') ok = false;
        continue;
      }
      const int h = hex(body[i]);
      if (h < 0) {
        ok = false;
        break;
      }
      if (n % 2 == 0)
        u.bytes[n / 2] = static_cast<std::uint8_t>(h << 4);
      else
        u.bytes[n / 2] = static_cast<std::uint8_t>(u.bytes[n / 2] | h);
      ++n;
    }
    if (ok) return u;
  }
  // The reason, as the uuid crate finds it.
  if (!is_valid_utf8(input)) {
    error = "non-UTF8 input";
    return std::nullopt;
  }
  std::string_view s = input;
  std::size_t offset = 0;
  bool simple = true;
  if (s.size() >= 2 && s.front() == '{' && s.back() == '}') {
    s = s.substr(1, s.size() - 2);
    offset = 1;
    simple = false;
  } else if (s.substr(0, 9) == "urn:uuid:") {
    s = s.substr(9);
    offset = 9;
    simple = false;
  }
  std::size_t hyphens = 0;
  std::size_t bounds[4] = {0, 0, 0, 0};
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t at = i;
    const char32_t cp = next_code_point(s, i);
    if (cp >= 0x80) {
      error = "invalid character: found `" + std::string(s.substr(at, i - at)) + "` at " + std::to_string(at + offset + 1);
      return std::nullopt;
    }
    if (cp == '-') {
      if (hyphens < 4) bounds[hyphens] = at;
      ++hyphens;
    } else if (hex(static_cast<char>(cp)) < 0) {
      error = "invalid character: found `" + std::string(1, static_cast<char>(cp)) + "` at " + std::to_string(at + offset + 1);
      return std::nullopt;
    }
  }
  if (hyphens == 0 && simple) {
    error = "invalid length: expected length 32 for simple format, found " + std::to_string(input.size());
  } else if (hyphens != 4) {
    error = "invalid group count: expected 5, found " + std::to_string(hyphens + 1);
  } else {
    static constexpr std::size_t kStarts[5] = {0, 9, 14, 19, 24};
    static constexpr int kExpected[5] = {8, 4, 4, 4, 12};
    for (int i = 0; i < 4; ++i) {
      if (bounds[i] != kStarts[i + 1] - 1) {
        error = "invalid group length in group " + std::to_string(i) + ": expected " + std::to_string(kExpected[i]) +
                ", found " + std::to_string(bounds[i] - kStarts[i]);
        return std::nullopt;
      }
    }
    error = "invalid group length in group 4: expected 12, found " + std::to_string(input.size() - kStarts[4]);
  }
  return std::nullopt;
}

std::string date_json_text(const value::Date& d) { return datetime::isoformat(d); }

std::string datetime_json_text(const value::DateTime& dt) {
  std::string out = datetime::isoformat(dt.date);
  out += 'T';
  out += two(dt.time.hour) + ":" + two(dt.time.minute) + ":" + two(dt.time.second);
  if (dt.time.microsecond) {
    std::string frac = std::to_string(dt.time.microsecond);
    out += '.';
    out.append(6 - frac.size(), '0');
    out += frac;
  }
  if (dt.time.utc_offset_seconds) {
    std::int32_t off = *dt.time.utc_offset_seconds;
    if (off == 0) {
      out += 'Z';
    } else {
      out += off < 0 ? '-' : '+';
      if (off < 0) off = -off;
      out += two(off / 3600) + ":" + two(off % 3600 / 60);
      if (off % 60) out += ":" + two(off % 60);
    }
  }
  return out;
}

std::string expected_repr(const value::Value& v) { return value::repr(v); }

std::string expected_values(const value::EnumType& type) {
  std::string out;
  const std::size_t n = type.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += i + 1 == n ? " or " : ", ";
    out += value::repr(type.member_value(i));
  }
  return out;
}

// ---------------------------------------------------------------------------
bool validate_str(Run& run, const Value& in, const StrOptions& o, std::string& out) {
  const std::string* text = text_of(in);
  if (text) {
    out = *text;
  } else if (in.is_bytes() && !o.strict && !run.json()) {
    if (!is_valid_utf8(in.as_bytes())) {
      run.fail("string_unicode", in);
      return false;
    }
    out = in.as_bytes();
  } else {
    run.fail("string_type", in);
    return false;
  }
  if (o.min_length || o.max_length) {
    const std::size_t n = code_point_length(out);
    if (o.min_length && n < *o.min_length) {
      run.fail("string_too_short", in, {{"min_length", Value(static_cast<std::int64_t>(*o.min_length))}});
      return false;
    }
    if (o.max_length && n > *o.max_length) {
      run.fail("string_too_long", in, {{"max_length", Value(static_cast<std::int64_t>(*o.max_length))}});
      return false;
    }
  }
  return true;
}

bool validate_bigint(Run& run, const Value& in, const IntOptions& o, value::BigInt& out) {
  const bool strict = o.strict;
  if (!read_int(run, in, strict, out)) return false;
  auto opt = [](const std::optional<std::int64_t>& b) {
    return b ? std::optional<value::BigInt>(value::BigInt(*b)) : std::nullopt;
  };
  if (!o.ge && !o.gt && !o.le && !o.lt) return true;
  const auto le = opt(o.le), lt = opt(o.lt), ge = opt(o.ge), gt = opt(o.gt);
  if (le && !(out <= *le)) return run.fail("less_than_equal", in, {{"le", Value(*o.le)}}), false;
  if (lt && !(out < *lt)) return run.fail("less_than", in, {{"lt", Value(*o.lt)}}), false;
  if (ge && !(out >= *ge)) return run.fail("greater_than_equal", in, {{"ge", Value(*o.ge)}}), false;
  if (gt && !(out > *gt)) return run.fail("greater_than", in, {{"gt", Value(*o.gt)}}), false;
  return true;
}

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
  if (!o.allow_inf_nan && !std::isfinite(out)) {
    run.fail("finite_number", in);
    return false;
  }
  return check_bounds<double>(run, in, out, o.ge, o.gt, o.le, o.lt);
}

bool validate_bool(Run& run, const Value& in, bool strict, bool& out) {
  if (in.is_bool()) {
    out = in.as_bool();
    return true;
  }
  if (strict) {
    run.fail("bool_type", in);
    return false;
  }
  if (in.is_int()) {
    if (!in.is_big_int() && (in.as_int() == 0 || in.as_int() == 1)) {
      out = in.as_int() == 1;
      return true;
    }
    run.fail("bool_parsing", in);
    return false;
  }
  if (in.is_float()) {
    if (in.as_float() == 0.0 || in.as_float() == 1.0) {
      out = in.as_float() == 1.0;
      return true;
    }
    run.fail("bool_type", in);
    return false;
  }
  const std::string* text = text_of(in);
  if (!text && in.is_bytes()) text = &in.as_bytes();
  if (!text) {
    run.fail("bool_type", in);
    return false;
  }
  for (std::string_view t : {"0", "off", "f", "false", "n", "no"})
    if (ieq(*text, t)) return out = false, true;
  for (std::string_view t : {"1", "on", "t", "true", "y", "yes"})
    if (ieq(*text, t)) return out = true, true;
  run.fail("bool_parsing", in);
  return false;
}

bool validate_uuid(Run& run, const Value& in, bool strict, value::Uuid& out) {
  if (in.kind() == value::Kind::uuid) {
    out = in.as_uuid();
    return true;
  }
  if (strict && !run.json()) {
    run.fail("is_instance_of", in, {{"class", Value("UUID")}});
    return false;
  }
  std::string error;
  std::optional<value::Uuid> u;
  if (const std::string* text = text_of(in)) {
    u = parse_uuid_text(*text, error);
  } else if (in.is_bytes()) {
    if (in.as_bytes().size() == 16) {
      out = uuid::from_bytes(in.as_bytes());
      return true;
    }
    u = parse_uuid_text(in.as_bytes(), error);
  } else {
    run.fail("uuid_type", in);
    return false;
  }
  if (!u) {
    run.fail("uuid_parsing", in, {{"error", Value(error)}});
    return false;
  }
  out = *u;
  return true;
}

bool validate_datetime(Run& run, const Value& in, bool strict, value::DateTime& out) {
  if (in.kind() == value::Kind::datetime) {
    out = in.as_datetime();
    return true;
  }
  if (strict && !run.json()) {
    run.fail("datetime_type", in);
    return false;
  }
  std::string error;
  if (in.kind() == value::Kind::date) {
    out = value::DateTime{in.as_date(), value::Time{}};
    return true;
  }
  const std::string* text = text_of(in);
  if (!text && in.is_bytes()) text = &in.as_bytes();
  if (text) {
    if (auto dt = parse_datetime_text(*text, error)) {
      if (dt->date.year == 0) {
        run.fail("datetime_parsing", in, {{"error", Value("year 0 is out of range")}});
        return false;
      }
      out = *dt;
      return true;
    }
    std::string date_error;
    if (auto d = parse_date_text(*text, date_error)) {
      if (d->year == 0) {
        run.fail("datetime_parsing", in, {{"error", Value("year 0 is out of range")}});
        return false;
      }
      out = value::DateTime{*d, value::Time{}};
      return true;
    }
    run.fail("datetime_from_date_parsing", in, {{"error", Value(date_error)}});
    return false;
  }
  if (strict || in.is_bool()) {
    run.fail("datetime_type", in);
    return false;
  }
  std::optional<value::DateTime> dt;
  if (in.is_int()) {
    if (in.is_big_int()) {
      // JSON's reader gives no datetime for an integer of more than 64 bits.
      if (run.json()) {
        run.fail("datetime_type", in);
        return false;
      }
      dt = big_timestamp(in.as_big_int(), error);
    } else {
      dt = from_timestamp(in.as_int(), 0, error);
    }
  } else if (in.is_float()) {
    dt = float_timestamp(in.as_float(), error);
  } else {
    run.fail("datetime_type", in);
    return false;
  }
  if (!dt) {
    run.fail("datetime_parsing", in, {{"error", Value(error)}});
    return false;
  }
  out = *dt;
  return true;
}

bool validate_date(Run& run, const Value& in, bool strict, value::Date& out) {
  if (in.kind() == value::Kind::date) {
    out = in.as_date();
    return true;
  }
  if (strict && !run.json()) {
    run.fail("date_type", in);
    return false;
  }
  auto exact = [&](const value::DateTime& dt) {
    if (dt.time.hour || dt.time.minute || dt.time.second || dt.time.microsecond) {
      run.fail("date_from_datetime_inexact", in);
      return false;
    }
    out = dt.date;
    return true;
  };
  if (in.kind() == value::Kind::datetime) return exact(in.as_datetime());
  std::string error;
  const std::string* text = text_of(in);
  if (!text && in.is_bytes()) text = &in.as_bytes();
  if (text) {
    auto d = parse_date_prefix(*text, error);
    if (d && text->size() == 10) {
      out = *d;
      return true;
    }
    std::string dt_error;
    if (auto dt = parse_datetime_text(*text, dt_error)) return exact(*dt);
    run.fail("date_from_datetime_parsing", in, {{"error", Value(dt_error)}});
    return false;
  }
  if (strict || in.is_bool()) {
    run.fail("date_type", in);
    return false;
  }
  std::optional<value::DateTime> dt;
  if (in.is_int() && !in.is_big_int())
    dt = from_timestamp(in.as_int(), 0, error);
  else if (in.is_int() && !run.json())
    dt = big_timestamp(in.as_big_int(), error);
  else if (in.is_float())
    dt = float_timestamp(in.as_float(), error);
  else {
    run.fail("date_type", in);
    return false;
  }
  if (!dt) {
    run.fail("date_from_datetime_parsing", in, {{"error", Value(error)}});
    return false;
  }
  return exact(*dt);
}

bool validate_enum(Run& run, const Value& in, const value::EnumType& type, bool strict, std::size_t& index) {
  if (in.is_enum() && in.as_enum().type == &type) {
    index = in.as_enum().index;
    return true;
  }
  if (strict && !run.json()) {
    run.fail("is_instance_of", in, {{"class", Value(enum_label(type))}});
    return false;
  }
  const std::string* text = in.is_text() ? &in.as_text() : nullptr;
  if (!text && in.is_bytes() && !run.json()) text = &in.as_bytes();
  if (text) {
    for (std::size_t i = 0; i < type.size(); ++i) {
      const Value& v = type.member_value(i);
      if (v.is_text() && v.as_text() == *text) {
        index = i;
        return true;
      }
    }
  } else if ((in.is_int() || in.is_float()) && !in.is_bool()) {
    for (std::size_t i = 0; i < type.size(); ++i) {
      const Value& v = type.member_value(i);
      if (v.is_int() && v == in) {
        index = i;
        return true;
      }
    }
  }
  run.fail("enum", in, {{"expected", Value(expected_values(type))}});
  return false;
}

bool validate_literal(Run& run, const Value& in, const Value& expected) {
  bool ok = false;
  if (expected.is_enum()) {
    const auto& m = expected.as_enum();
    if (in.is_enum()) {
      // A member of another str-valued enumeration equal to the expected one (its text) matches too.
      ok = (in.as_enum().type == m.type && in.as_enum().index == m.index) || (m.value().is_text() && in == expected);
    } else if (in.is_text() && m.value().is_text()) {
      ok = in.as_text() == m.value().as_text();
    }
  } else if (expected.is_int()) {
    if (in.is_int()) {
      if (in.is_big_int() && !in.as_big_int().fits_int64()) {
        run.fail("int_parsing_size", in);
        return false;
      }
      ok = in == expected;
    } else if (in.is_float()) {
      ok = in.as_float() == expected.as_big_int().to_double();
    }
  } else if (expected.is_text()) {
    ok = in.is_text() && in.as_text() == expected.as_text();
  } else if (expected.is_bool()) {
    ok = in.is_bool() && in.as_bool() == expected.as_bool();
  } else if (expected.is_none()) {
    ok = in.is_none();
  }
  if (!ok) run.fail("literal_error", in, {{"expected", Value(expected_repr(expected))}});
  return ok;
}

bool literal_matches(const Value& in, const Value& expected) {
  if (expected.is_enum()) {
    const auto& m = expected.as_enum();
    if (in.is_enum())
      return (in.as_enum().type == m.type && in.as_enum().index == m.index) || (m.value().is_text() && in == expected);
    return in.is_text() && m.value().is_text() && in.as_text() == m.value().as_text();
  }
  if (expected.is_int()) return in.is_int() && in == expected;
  if (expected.is_text()) return in.is_text() && in.as_text() == expected.as_text();
  if (expected.is_bool()) return in.is_bool() && in.as_bool() == expected.as_bool();
  return in.is_none() && expected.is_none();
}

bool validate_none(Run& run, const Value& in) {
  if (in.is_none()) return true;
  run.fail("none_required", in);
  return false;
}

}  // namespace core::utils::validation
