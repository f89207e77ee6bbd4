#pragma once

// Python's date, time and datetime values: plain fields, naive or aware (a
// UTC offset in seconds, as Python allows offsets with seconds). Building one
// checks its ranges with Python's texts ("month must be in 1..12", "second
// must be in 0..59", ...), raised as ValueError.

#include <cstdint>
#include <optional>
#include <string>

namespace core::utils::datetime {

struct Date {
  int year = 1;   // 1..9999
  int month = 1;  // 1..12
  int day = 1;
  friend bool operator==(const Date&, const Date&) = default;
};

struct Time {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int microsecond = 0;
  // Set for an aware value: the offset east of UTC, in seconds (|offset| < 1 day).
  std::optional<std::int32_t> utc_offset_seconds;
};

struct DateTime {
  Date date;
  Time time;
};

// Checked construction (ValueError with Python's text on a field out of range).
Date make_date(int year, int month, int day);
Time make_time(int hour, int minute, int second, int microsecond = 0,
               std::optional<std::int32_t> utc_offset_seconds = std::nullopt);
DateTime make_datetime(const Date& date, const Time& time);

// isoformat(): "2024-01-02", "03:04:05.006000+00:00", "2024-01-02T03:04:05".
std::string isoformat(const Date& d);
std::string isoformat(const Time& t);
std::string isoformat(const DateTime& dt, char separator = 'T');
// str(): isoformat with a blank for a date-time.
std::string str(const DateTime& dt);
// repr(): "datetime.date(2024, 1, 2)", "datetime.time(3, 4, 5)",
// "datetime.datetime(2024, 1, 2, 3, 4, 5, tzinfo=datetime.timezone.utc)".
std::string repr(const Date& d);
std::string repr(const Time& t);
std::string repr(const DateTime& dt);

// Python's ordering and equality: aware date-times compare as instants, a
// naive one equals no aware one and has no order with it (TypeError
// "can't compare offset-naive and offset-aware datetimes").
bool equal(const DateTime& a, const DateTime& b);
int compare(const DateTime& a, const DateTime& b);  // <0, 0, >0; may throw TypeError
bool equal(const Time& a, const Time& b);
int compare(const Time& a, const Time& b);
int compare(const Date& a, const Date& b);

// Days since 0001-01-01 (Python's toordinal() - 1) and back.
std::int64_t days_from_civil(const Date& d) noexcept;
Date civil_from_days(std::int64_t days);
// Microseconds since the Unix epoch of an aware date-time (naive: its clock
// fields read as UTC).
std::int64_t unix_microseconds(const DateTime& dt) noexcept;
// The system clock now: an aware UTC date-time to the microsecond (Python's
// datetime.now(timezone.utc)); one reading of the clock.
DateTime utc_now();

}  // namespace core::utils::datetime
