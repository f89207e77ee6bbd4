/*
 * Builds, prints, compares and converts calendar values the way Python's datetime does. The make
 * functions check ranges, while the printing and arithmetic code takes its fields as valid. Text
 * is built by small append helpers that share one output string. Comparison of aware values and
 * the Unix time both rest on two numbers: the day count from days_from_civil and the microseconds
 * of the clock less the UTC offset. utc_now goes the other way, from a microsecond count through
 * civil_from_days to fields.
 */
#include "core/utils/datetime.hpp"

#include <charconv>
#include <chrono>

#include "core/utils/errors.hpp"

namespace core::utils::datetime {

namespace {

constexpr std::int64_t kDaySeconds = 86400;

// 2000 is a leap year and 1900 is not.
bool is_leap(int year) noexcept { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// month must already be in 1..12, as it indexes the table unchecked.
int days_in_month(int year, int month) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap(year) ? 29 : kDays[month - 1];
}

void append_int(std::string& out, long long v) {
  // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
  // room.
  char buffer[24];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

// A non-negative field with leading zeros to `width` digits.
void append_padded(std::string& out, int v, int width) {
  char buffer[16];
  int n = 0;
  // Digits come out lowest first and are written back in reverse below. The do loop gives 0 one
  // digit, and a value wider than the width is kept whole.
  do {
    buffer[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(buffer[--n]);
}

// repr of timedelta(seconds=s): days, then seconds within the day.
void append_timedelta_repr(std::string& out, std::int64_t seconds) {
  std::int64_t days = seconds / kDaySeconds;
  std::int64_t rest = seconds % kDaySeconds;
  // Division truncates toward zero, but Python keeps the seconds in 0..86399 and lets only the
  // days go negative. For -3600 this gives days=-1, seconds=82800.
  if (rest < 0) {
    rest += kDaySeconds;
    --days;
  }
  out += "datetime.timedelta(";
  // Both parts are left out when zero, so an empty duration needs its own "0".
  if (days == 0 && rest == 0) out.push_back('0');
  if (days != 0) {
    out += "days=";
    append_int(out, days);
  }
  if (rest != 0) {
    if (days != 0) out += ", ";
    out += "seconds=";
    append_int(out, rest);
  }
  out.push_back(')');
}

std::string timedelta_repr(std::int64_t seconds) {
  std::string out;
  append_timedelta_repr(out, seconds);
  return out;
}

void append_timezone_repr(std::string& out, std::int32_t offset) {
  if (offset == 0) {
    out += "datetime.timezone.utc";
    return;
  }
  out += "datetime.timezone(";
  append_timedelta_repr(out, offset);
  out.push_back(')');
}

void append_offset(std::string& out, std::int32_t offset) {
  out.push_back(offset < 0 ? '-' : '+');
  // The sign is already written, so the parts are taken from the magnitude: -19800 gives "-05:30".
  // Dividing the negative value would put negative digits into append_padded.
  const std::int32_t a = offset < 0 ? -offset : offset;
  append_padded(out, a / 3600, 2);
  out.push_back(':');
  append_padded(out, a / 60 % 60, 2);
  if (a % 60 != 0) {
    out.push_back(':');
    append_padded(out, a % 60, 2);
  }
}

void append_clock(std::string& out, const Time& t) {
  append_padded(out, t.hour, 2);
  out.push_back(':');
  append_padded(out, t.minute, 2);
  out.push_back(':');
  append_padded(out, t.second, 2);
  // A fraction has six digits or is absent: 6000 microseconds print as ".006000".
  if (t.microsecond != 0) {
    out.push_back('.');
    append_padded(out, t.microsecond, 6);
  }
  if (t.utc_offset_seconds) append_offset(out, *t.utc_offset_seconds);
}

// The clock fields after the last non-zero one of second and microsecond,
// then the zone: "3, 4", "3, 4, 5", "3, 4, 5, 6", ", tzinfo=...".
void append_time_fields(std::string& out, const Time& t) {
  append_int(out, t.hour);
  out += ", ";
  append_int(out, t.minute);
  // A zero second must still be written when microseconds follow, or they would be read as
  // seconds: 03:04:00.000005 gives "3, 4, 0, 5".
  if (t.second != 0 || t.microsecond != 0) {
    out += ", ";
    append_int(out, t.second);
  }
  if (t.microsecond != 0) {
    out += ", ";
    append_int(out, t.microsecond);
  }
  if (t.utc_offset_seconds) {
    out += ", tzinfo=";
    append_timezone_repr(out, *t.utc_offset_seconds);
  }
}

template <typename T>
int sign_of(T a, T b) noexcept {
  // Comparing instead of subtracting avoids overflow and a narrowing of 64-bit differences to int.
  return a < b ? -1 : (b < a ? 1 : 0);
}

std::int64_t clock_microseconds(const Time& t) noexcept {
  // The LL factors force 64-bit arithmetic: the last microsecond of a day is 86399999999, beyond
  // 32 bits.
  return ((t.hour * 60LL + t.minute) * 60 + t.second) * 1000000LL + t.microsecond;
}

}  // namespace

Date make_date(int year, int month, int day) {
  if (year < 1 || year > 9999) throw ValueError("year " + std::to_string(year) + " is out of range");
  // Has to come before the day check, which looks the month up in a table.
  if (month < 1 || month > 12) throw ValueError("month must be in 1..12");
  if (day < 1 || day > days_in_month(year, month)) throw ValueError("day is out of range for month");
  return Date{year, month, day};
}

Time make_time(int hour, int minute, int second, int microsecond,
               std::optional<std::int32_t> utc_offset_seconds) {
  if (hour < 0 || hour > 23) throw ValueError("hour must be in 0..23");
  if (minute < 0 || minute > 59) throw ValueError("minute must be in 0..59");
  if (second < 0 || second > 59) throw ValueError("second must be in 0..59");
  if (microsecond < 0 || microsecond > 999999) throw ValueError("microsecond must be in 0..999999");
  // Both ends are excluded: 86399 passes, 86400 and -86400 throw.
  if (utc_offset_seconds && (*utc_offset_seconds <= -kDaySeconds || *utc_offset_seconds >= kDaySeconds)) {
    throw ValueError(
        "offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), not " +
        timedelta_repr(*utc_offset_seconds) + ".");
  }
  return Time{hour, minute, second, microsecond, utc_offset_seconds};
}

DateTime make_datetime(const Date& date, const Time& time) {
  // Date and Time are plain structs that can be filled without checks, so both are checked again
  // here.
  return DateTime{make_date(date.year, date.month, date.day),
                  make_time(time.hour, time.minute, time.second, time.microsecond, time.utc_offset_seconds)};
}

std::string isoformat(const Date& d) {
  std::string out;
  append_padded(out, d.year, 4);
  out.push_back('-');
  append_padded(out, d.month, 2);
  out.push_back('-');
  append_padded(out, d.day, 2);
  return out;
}

std::string isoformat(const Time& t) {
  std::string out;
  append_clock(out, t);
  return out;
}

std::string isoformat(const DateTime& dt, char separator) {
  std::string out = isoformat(dt.date);
  out.push_back(separator);
  append_clock(out, dt.time);
  return out;
}

std::string str(const DateTime& dt) { return isoformat(dt, ' '); }

std::string repr(const Date& d) {
  std::string out = "datetime.date(";
  append_int(out, d.year);
  out += ", ";
  append_int(out, d.month);
  out += ", ";
  append_int(out, d.day);
  return out + ")";
}

std::string repr(const Time& t) {
  std::string out = "datetime.time(";
  append_time_fields(out, t);
  return out + ")";
}

std::string repr(const DateTime& dt) {
  std::string out = "datetime.datetime(";
  append_int(out, dt.date.year);
  out += ", ";
  append_int(out, dt.date.month);
  out += ", ";
  append_int(out, dt.date.day);
  out += ", ";
  append_time_fields(out, dt.time);
  return out + ")";
}

bool equal(const DateTime& a, const DateTime& b) {
  if (a.time.utc_offset_seconds.has_value() != b.time.utc_offset_seconds.has_value()) return false;
  // Different fields can name one instant: 12:00+02:00 equals 10:00+00:00 on the same date.
  if (a.time.utc_offset_seconds) return unix_microseconds(a) == unix_microseconds(b);
  return a.date == b.date && clock_microseconds(a.time) == clock_microseconds(b.time);
}

int compare(const DateTime& a, const DateTime& b) {
  // Mixed naive and aware values have no order, so this throws where equal just returns false.
  if (a.time.utc_offset_seconds.has_value() != b.time.utc_offset_seconds.has_value()) {
    throw TypeError("can't compare offset-naive and offset-aware datetimes");
  }
  if (a.time.utc_offset_seconds) return sign_of(unix_microseconds(a), unix_microseconds(b));
  if (const int c = compare(a.date, b.date); c != 0) return c;
  return sign_of(clock_microseconds(a.time), clock_microseconds(b.time));
}

namespace {
// The result is not wrapped into one day: 01:00+02:00 gives minus one hour. For a date-time,
// unix_microseconds adds it to the day count, which carries it into the neighbouring day.
std::int64_t utc_clock_microseconds(const Time& t) noexcept {
  return clock_microseconds(t) - static_cast<std::int64_t>(t.utc_offset_seconds.value_or(0)) * 1000000LL;
}
}  // namespace

bool equal(const Time& a, const Time& b) {
  if (a.utc_offset_seconds.has_value() != b.utc_offset_seconds.has_value()) return false;
  return utc_clock_microseconds(a) == utc_clock_microseconds(b);
}

int compare(const Time& a, const Time& b) {
  if (a.utc_offset_seconds.has_value() != b.utc_offset_seconds.has_value()) {
    throw TypeError("can't compare offset-naive and offset-aware times");
  }
  return sign_of(utc_clock_microseconds(a), utc_clock_microseconds(b));
}

int compare(const Date& a, const Date& b) {
  if (a.year != b.year) return sign_of(a.year, b.year);
  if (a.month != b.month) return sign_of(a.month, b.month);
  return sign_of(a.day, b.day);
}

// After Howard Hinnant's days_from_civil, shifted so that 0001-01-01 is day 0.
std::int64_t days_from_civil(const Date& d) noexcept {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end, where it shifts no later month.
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;
  // March is month 0; (153 * mp + 2) / 5 gives the days before each month: 0, 31, 61, 92 and so
  // on.
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  // The day within a 400-year era of 146097 days. For 0001-01-01, y is 0, mp is 10 and doy is 306,
  // so the final -306 gives day 0.
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // 0000-03-01 is day 0 of the era count
}

Date civil_from_days(std::int64_t days) {
  // 3652058 is 9999-12-31, the last date that make_date accepts.
  if (days < 0 || days > 3652058) throw OverflowError("date value out of range");
  const std::int64_t z = days + 306;
  const std::int64_t era = z / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. The last term matters on the era's final day:
  // doe 146096 becomes 145999, which gives year 399 and not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  // Undoes the March start: mp 10 and 11 are January and February, which belong to the next
  // calendar year.
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  return Date{year, month, day};
}

std::int64_t unix_microseconds(const DateTime& dt) noexcept {
  constexpr std::int64_t kEpochDays = 719162;  // 1970-01-01
  return (days_from_civil(dt.date) - kEpochDays) * kDaySeconds * 1000000LL + utc_clock_microseconds(dt.time);
}

DateTime utc_now() {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  constexpr std::int64_t kPerDay = 86400LL * 1000000LL;
  std::int64_t days = micros / kPerDay;
  std::int64_t rest = micros % kPerDay;
  // A clock before 1970 gives a negative remainder, which borrows a day: -1 microsecond becomes
  // 23:59:59.999999 on 1969-12-31.
  if (rest < 0) rest += kPerDay, --days;
  DateTime out;
  out.date = civil_from_days(days + 719162);  // 1970-01-01
  out.time.hour = static_cast<int>(rest / 3600000000LL);
  out.time.minute = static_cast<int>(rest / 60000000LL % 60);
  out.time.second = static_cast<int>(rest / 1000000LL % 60);
  out.time.microsecond = static_cast<int>(rest % 1000000LL);
  // A set offset, even zero, is what makes the value aware. Left empty, it could not be ordered
  // against aware date-times.
  out.time.utc_offset_seconds = 0;
  return out;
}

}  // namespace core::utils::datetime
