/*
 * Checks date and time values against Python's datetime: refusal of bad fields, ISO text, day
 * numbers and ordering. The make_ functions validate, while brace-initialised values bypass them,
 * so the tests use braces for values known to be good or meant to be checked later. Offsets are in
 * seconds, and a missing offset marks a naive value, which affects both text and comparison.
 */
#include "core/utils/datetime.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "core/utils/errors.hpp"

namespace {

namespace dt = core::utils::datetime;

// The call is wrapped in a function so that it throws inside the loop's try block, not while the
// table is being built.
struct Refusal {
  std::function<void()> build;
  const char* message;  // Python 3.11's ValueError text
};

TEST(DateTimeChecks, RefuseFieldsOutOfRangeWithPythonsTexts) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February. Offsets of exactly 86400
  // seconds either way are already too large. The last entry shows that make_datetime checks a
  // date that was put together without make_date.
  const Refusal cases[] = {
      {[] { dt::make_date(0, 1, 1); }, "year 0 is out of range"},
      {[] { dt::make_date(10000, 1, 1); }, "year 10000 is out of range"},
      {[] { dt::make_date(2024, 13, 1); }, "month must be in 1..12"},
      {[] { dt::make_date(2024, 0, 1); }, "month must be in 1..12"},
      {[] { dt::make_date(2024, 2, 30); }, "day is out of range for month"},
      {[] { dt::make_date(2023, 2, 29); }, "day is out of range for month"},
      {[] { dt::make_date(1900, 2, 29); }, "day is out of range for month"},
      {[] { dt::make_date(2024, 4, 0); }, "day is out of range for month"},
      {[] { dt::make_time(24, 0, 0); }, "hour must be in 0..23"},
      {[] { dt::make_time(-1, 0, 0); }, "hour must be in 0..23"},
      {[] { dt::make_time(0, 60, 0); }, "minute must be in 0..59"},
      {[] { dt::make_time(0, 0, 60); }, "second must be in 0..59"},
      {[] { dt::make_time(0, 0, 0, -1); }, "microsecond must be in 0..999999"},
      {[] { dt::make_time(0, 0, 0, 1000000); }, "microsecond must be in 0..999999"},
      {[] { dt::make_time(0, 0, 0, 0, 86400); },
       "offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), not "
       "datetime.timedelta(days=1)."},
      {[] { dt::make_time(0, 0, 0, 0, -86400); },
       "offset must be a timedelta strictly between -timedelta(hours=24) and timedelta(hours=24), not "
       "datetime.timedelta(days=-1)."},
      {[] { dt::make_datetime(dt::Date{2024, 2, 30}, dt::Time{}); }, "day is out of range for month"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.build();
      // ADD_FAILURE records the miss and lets the remaining entries run, where FAIL would end the
      // test.
      ADD_FAILURE() << "accepted";
    } catch (const core::utils::ValueError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // The nearest accepted values: 2000 is divisible by 400 and so is a leap year, and 86399 seconds
  // is one short of a day.
  EXPECT_NO_THROW(dt::make_date(2024, 2, 29));
  EXPECT_NO_THROW(dt::make_date(2000, 2, 29));
  EXPECT_NO_THROW(dt::make_time(23, 59, 59, 999999, -86399));
}

TEST(DateTimeText, IsoFormats) {
  const auto utc = dt::make_time(3, 4, 5, 6000, 0);
  EXPECT_EQ(dt::isoformat(dt::DateTime{{2024, 1, 2}, utc}), "2024-01-02T03:04:05.006000+00:00");
  // No offset means no suffix, and zero microseconds are left out; when present they take six
  // digits, as above.
  EXPECT_EQ(dt::str(dt::DateTime{{2024, 1, 2}, {3, 4, 5, 0, std::nullopt}}), "2024-01-02 03:04:05");
  EXPECT_EQ(dt::isoformat(dt::make_time(3, 4, 5, 6, -(5 * 3600 + 30 * 60))), "03:04:05.000006-05:30");
  // -3630 seconds is one hour and 30 seconds west, and the seconds of an offset appear because
  // they aren't zero.
  EXPECT_EQ(dt::isoformat(dt::make_time(1, 2, 0, 0, -3630)), "01:02:00-01:00:30");
  EXPECT_EQ(dt::isoformat(dt::Date{7, 3, 9}), "0007-03-09");
  EXPECT_EQ(dt::isoformat(dt::DateTime{{2024, 1, 2}, {}}, ' '), "2024-01-02 00:00:00");
}

TEST(DateTimeCalendar, DayNumbersRoundTripOverTheWholeRange) {
  EXPECT_EQ(dt::days_from_civil({1, 1, 1}), 0);
  // Day 0 is 0001-01-01, one less than Python's toordinal(), which starts at 1.
  EXPECT_EQ(dt::days_from_civil({2024, 1, 2}), 738887 - 1);
  EXPECT_EQ(dt::days_from_civil({9999, 12, 31}), 3652058);
  dt::Date expected{1, 1, 1};
  for (std::int64_t day = 0; day <= 3652058; ++day) {
    const dt::Date d = dt::civil_from_days(day);
    // ASSERT stops at the first wrong day, as later ones among some 3.6 million would add only
    // noise.
    ASSERT_EQ(d, expected) << day;
    ASSERT_EQ(dt::days_from_civil(d), day);
    // The next day, by the calendar's own rules.
    if (day < 3652058) {
      try {
        // Tries the following day first; when make_date refuses it, the month has ended and the
        // date rolls to the first of the next month, or to 1 January after December.
        expected = dt::make_date(d.year, d.month, d.day + 1);
      } catch (const core::utils::ValueError&) {
        expected = d.month == 12 ? dt::Date{d.year + 1, 1, 1} : dt::Date{d.year, d.month + 1, 1};
      }
    }
  }
  EXPECT_THROW(dt::civil_from_days(3652059), core::utils::OverflowError);
  EXPECT_THROW(dt::civil_from_days(-1), core::utils::OverflowError);
}

TEST(DateTimeOrder, AwareValuesCompareAsInstants) {
  const dt::DateTime utc{{2024, 1, 2}, dt::make_time(0, 0, 0, 0, 0)};
  // 01:00 at one hour east is 00:00 UTC, the same instant as the value above.
  const dt::DateTime plus_one{{2024, 1, 2}, dt::make_time(1, 0, 0, 0, 3600)};
  const dt::DateTime naive{{2024, 1, 2}, {}};
  EXPECT_EQ(dt::unix_microseconds(dt::DateTime{{2024, 1, 2}, dt::make_time(3, 4, 5, 6000, 0)}), 1704164645006000);
  EXPECT_TRUE(dt::equal(utc, plus_one));
  EXPECT_EQ(dt::compare(utc, plus_one), 0);
  // As in Python, a naive and an aware value are simply unequal, but ordering them is a type
  // error.
  EXPECT_FALSE(dt::equal(utc, naive));
  EXPECT_THROW(dt::compare(utc, naive), core::utils::TypeError);
  // The two are one microsecond apart across midnight, so the date has to outweigh the time
  // fields.
  EXPECT_EQ(dt::compare(naive, dt::DateTime{{2024, 1, 1}, {23, 59, 59, 999999, std::nullopt}}), 1);
  EXPECT_TRUE(dt::equal(dt::make_time(12, 0, 0, 0, 3600), dt::make_time(11, 0, 0, 0, 0)));
  EXPECT_THROW(dt::compare(dt::make_time(1, 0, 0), dt::make_time(1, 0, 0, 0, 0)), core::utils::TypeError);
  EXPECT_EQ(dt::compare(dt::Date{2024, 1, 2}, dt::Date{2023, 12, 31}), 1);
}

}  // namespace
