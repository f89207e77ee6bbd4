// datetime and date: speedate's grammar, Unix timestamps in seconds or
// milliseconds, and the JSON texts of both.

#include "core/utils/validation/scalars.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/utils/text.hpp"
#include "core/utils/validation/scalars_detail.hpp"

namespace core::utils::validation {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------
// speedate's grammar.
int two_digits(std::string_view s, std::size_t at) {
  // Returns -1 both when the text ends too early and when a character is not a digit, so a caller
  // that must tell these apart checks the length itself. The range is not checked: 0 to 99 can
  // come back.
  if (at + 2 > s.size() || !is_digit(s[at]) || !is_digit(s[at + 1])) return -1;
  return (s[at] - '0') * 10 + (s[at + 1] - '0');
}

// Century years are leap only when divisible by 400: 1900 is not, 2000 is.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int days_in_month(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12, as it indexes the table directly; callers check the month first.
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// Reads the first ten characters and ignores what follows, so each caller must deal with the rest
// of the text. All characters are checked before any range: "2024-13-4x" is reported for its day
// character, not for month 13.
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
  // This must come before the day check, because days_in_month indexes its table with the month.
  if (month < 1 || month > 12) {
    error = "month value is outside expected range of 1-12";
    return std::nullopt;
  }
  // Year 0 passes here with a February of 29 days; validate_datetime turns it down later.
  if (day < 1 || day > days_in_month(year == 0 ? 2000 : year, month)) {
    error = "day value is outside expected range";
    return std::nullopt;
  }
  return value::Date{year, month, day};
}

// speedate's number reading of a timestamp text: an int, a float or neither.
struct IntFloat {
  // Tells which of the two numbers below is set. It starts as `none`, so every early return of
  // float_parse_text means "not a number".
  enum { none, integer, floating } kind = none;
  std::int64_t i = 0;
  double f = 0;
};

// Accepts an optional sign, at least one digit and an optional point with further digits.
// Exponents and a leading point are refused: "12e3" and ".5" both give `none`.
IntFloat float_parse_text(std::string_view s) {
  IntFloat r;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
  std::size_t digits = 0, j = i;
  while (j < s.size() && is_digit(s[j])) ++j, ++digits;
  if (digits == 0) return r;
  if (j == s.size()) {
    std::int64_t v = 0;
    // std::from_chars reads a minus sign but not a plus, so a plus is skipped. A number beyond 64
    // bits sets `ec` and stays `none`, which makes the callers fall back to their calendar error.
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
  // Both limits are exclusive: 20000000000 is still seconds and falls in the year 2603, while
  // 20000000001 is milliseconds and falls in August 1970.
  if (ts > kMsWatershed || ts < -kMsWatershed) {
    seconds = ts / 1000;
    std::int64_t ms = ts % 1000;
    // Division in C++ truncates toward zero, so a negative remainder is moved into the previous
    // second: -20000000001 first gives -20000000 s and -1 ms, then -20000001 s and 999 ms.
    if (ms < 0) {
      seconds -= 1;
      ms += 1000;
    }
    micro += ms * 1000;
  }
  // Rounding can bring the microseconds up to a full second: a fraction of 0.9999999 arrives as
  // 1000000 and becomes one more second and 0 microseconds. The carry comes before the range
  // checks, so they see the final second.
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
  // The constant is the first second of the year 10000, hence `>=`.
  if (seconds >= kYear10000) {
    error = kAfter9999;
    return std::nullopt;
  }
  if (seconds < kYear1) {
    error = "year 0 is out of range";
    return std::nullopt;
  }
  // Split into whole days and the second of the day, again rounding down for times before 1970: -1
  // gives day -1 and second 86399, which is 1969-12-31 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rem = seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    days -= 1;
  }
  // days since 1970-01-01 to civil.
  const value::Date epoch{1970, 1, 1};
  // Adding to the epoch's own day number keeps this independent of the day from which the two
  // calendar functions count.
  const value::Date d = datetime::civil_from_days(datetime::days_from_civil(epoch) + days);
  value::DateTime dt;
  dt.date = d;
  dt.time.hour = static_cast<int>(rem / 3600);
  dt.time.minute = static_cast<int>(rem % 3600 / 60);
  dt.time.second = static_cast<int>(rem % 60);
  dt.time.microsecond = static_cast<int>(micro);
  // Timestamps are UTC, so the offset is set to zero rather than left absent; datetime_json_text
  // then writes "Z".
  dt.time.utc_offset_seconds = 0;
  return dt;
}

// An integer timestamp too wide for 64 bits: out of range on its side.
std::optional<value::DateTime> big_timestamp(const value::BigInt& ts, std::string& error) {
  error = ts.sign() < 0 ? kBefore0000 : kAfter9999;
  return std::nullopt;
}

// Reads from left to right and stops at the first error. The hour, minute and second ranges are
// checked only once the time has been read, so a malformed second is reported before an hour of
// 25.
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
  // The number of characters the time takes up: 5 for "hh:mm", 8 with seconds, 9 plus the digits
  // with a fraction. The offset is looked for right after them. Seconds may be left out and are
  // then zero.
  std::size_t length = 5;
  int second = 0;
  int micro = 0;
  if (off + 5 < s.size() && s[off + 5] == ':') {
    second = two_digits(s, off + 6);
    if (second < 0) {
      // two_digits gives -1 for both causes, so the length decides which message applies.
      error = off + 8 > s.size() ? "input is too short" : "invalid character in second";
      return std::nullopt;
    }
    length = 8;
    if (off + 8 < s.size() && (s[off + 8] == '.' || s[off + 8] == ',')) {
      length = 9;
      std::size_t i = 0;
      while (off + length + i < s.size() && is_digit(s[off + length + i])) {
        // Digits after the sixth are skipped without rounding: ".1234567" gives 123456
        // microseconds. This also keeps `micro` from overflowing on a long fraction.
        if (i < 6) micro = micro * 10 + (s[off + length + i] - '0');
        ++i;
      }
      if (i == 0) {
        error = "second fraction missing";
        return std::nullopt;
      }
      // Scales a short fraction up to microseconds: ".5" is read as 5 and multiplied by ten five
      // times, giving 500000.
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
  // Stays empty when the text names no offset, which is different from the zero offset that "Z"
  // gives.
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
      // Skips the sign and the two hour digits. The colon and the minutes are optional, so "+05",
      // "+0530" and "+05:30" can all be read.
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
      // The sign applies to hours and minutes together: "-05:30" gives -(18000 + 1800) = -19800
      // seconds.
      offset = sign * total;
    } else {
      error = "unexpected extra characters at the end of the input";
      return std::nullopt;
    }
  }
  // Catches text left over after the offset, such as "Zx".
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
  // NaN must be stopped here: it would fail both limit comparisons below and reach the integer
  // cast, which is undefined for it.
  if (std::isnan(f)) {
    error = "NaN values not permitted";
    return std::nullopt;
  }
  // 2**63 is exact as a double, while the largest int64 is not. Comparing against it before the
  // cast keeps the cast in range, and infinities are saturated the same way.
  constexpr double kLimit = 9223372036854775808.0;  // 2**63
  const double whole = std::floor(f);
  std::int64_t ts = 0;
  if (whole >= kLimit) ts = std::numeric_limits<std::int64_t>::max();
  else if (whole < -kLimit) ts = std::numeric_limits<std::int64_t>::min();
  else ts = static_cast<std::int64_t>(whole);
  std::int64_t micro = 0;
  // Infinity has no fraction: subtracting its whole part from it would give NaN, so the
  // microseconds stay zero.
  if (std::isfinite(f)) {
    // The factor turns the fraction into microseconds: 1.25 is in seconds and gives 250000, while
    // 20000000001.5 is in milliseconds and gives 500.
    const double scale = std::fabs(f) > static_cast<double>(kMsWatershed) ? 1'000.0 : 1'000'000.0;
    micro = static_cast<std::int64_t>(std::round(std::fabs(f - std::trunc(f)) * scale));
  }
  return from_timestamp(ts, micro, error);
}

std::string two(int v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

}  // namespace

// Tries the calendar form first, then a number, so "20240102" is a timestamp in August 1970 and
// not a date. If the text is no number either, the calendar reason is restored. `error` can hold
// that first reason even on success, so callers must test the returned optional.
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
  // parse_date_prefix does not look past ten characters, so a longer text is refused here, though
  // it may still be read as a number below.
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
    // A timestamp counts as a date only at midnight UTC: 86400 is 1970-01-02, while 86401 is
    // refused.
    if (dt->time.hour || dt->time.minute || dt->time.second || dt->time.microsecond) {
      error = "unexpected time component";
      return std::nullopt;
    }
    return dt->date;
  }
  // Numbers with a fraction part end here too: "86400.0" is refused with the reason of the
  // calendar attempt, "input is too short".
  error = first_error;
  return std::nullopt;
}

std::optional<value::DateTime> datetime_from_unix(double seconds, std::string& error) {
  return float_timestamp(seconds, error);
}

std::string date_json_text(const value::Date& d) { return datetime::isoformat(d); }

std::string datetime_json_text(const value::DateTime& dt) {
  std::string out = datetime::isoformat(dt.date);
  out += 'T';
  out += two(dt.time.hour) + ":" + two(dt.time.minute) + ":" + two(dt.time.second);
  if (dt.time.microsecond) {
    std::string frac = std::to_string(dt.time.microsecond);
    out += '.';
    // Pads on the left to six digits, so 5000 becomes ".005000". The value must be below one
    // million, or the unsigned count would wrap.
    out.append(6 - frac.size(), '0');
    out += frac;
  }
  // Tests whether an offset is present, not whether it is nonzero: zero writes "Z", and a time
  // without an offset gets no suffix.
  if (dt.time.utc_offset_seconds) {
    std::int32_t off = *dt.time.utc_offset_seconds;
    if (off == 0) {
      out += 'Z';
    } else {
      // The sign is written before `off` is made positive, so the divisions below work on a
      // positive number: -19800 gives "-05:30".
      out += off < 0 ? '-' : '+';
      if (off < 0) off = -off;
      out += two(off / 3600);
      out += ':';
      out += two(off % 3600 / 60);
      if (off % 60) {
        out += ':';
        out += two(off % 60);
      }
    }
  }
  return out;
}

// Strict mode outside JSON takes only a datetime. Strict JSON input may also be text, since JSON
// has no datetime type, but numbers are refused further down.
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
      // Only the calendar form can bring year 0 this far, because from_timestamp refuses it
      // itself.
      if (dt->date.year == 0) {
        run.fail("datetime_parsing", in, {{"error", Value("year 0 is out of range")}});
        return false;
      }
      out = *dt;
      return true;
    }
    std::string date_error;
    // A plain date such as "2024-01-02" is too short for the datetime form and is accepted here
    // with a default time. If this fails as well, the entry carries the date reason and the
    // datetime reason is dropped.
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
  // `strict` can only be true here for JSON input, as other strict input has already returned.
  // Bools are refused so that they are not read as the timestamps 0 and 1.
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
  // The common end for datetimes, texts and numbers: it writes the day if the time is exactly
  // midnight and records the failure otherwise. The offset is not looked at, so the day is the one
  // written in the value, not its day in UTC.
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
    // Anything but a plain ten-character date goes through the datetime forms, so
    // "2024-01-02T00:00:00Z" and "86400.0" are accepted while a time of 00:00:01 is inexact. The
    // reason reported is the one from that second attempt.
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
  // A big integer outside JSON gets a range reason from big_timestamp; in JSON it matches no
  // branch and ends as `date_type`.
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

}  // namespace core::utils::validation
