/*
 * Checks arbitrary-size integers against Python's int: text conversion, arithmetic, conversion to
 * and from doubles, ordering and hashing. Most values are built from decimal text and read back as
 * text, so the round trip in the first test underlies the others. The inputs cluster around 2**53,
 * 2**61, 2**63 and 2**1024, where rounding, hashing or range checks change their result.
 */
#include "core/utils/bigint.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/utils/errors.hpp"

namespace {

using core::utils::bigint::BigInt;

TEST(BigInt, DecimalDigitsRoundTrip) {
  const char* cases[] = {"0", "1", "-1", "9223372036854775807", "-9223372036854775808",
                         "9223372036854775808", "18446744073709551616",
                         "-123456789012345678901234567890123456789012345678901234567890"};
  for (const char* c : cases) EXPECT_EQ(BigInt::from_decimal_digits(c).to_string(), c);
  EXPECT_EQ(BigInt::from_decimal_digits("+007").to_string(), "7");
  EXPECT_EQ(BigInt::from_decimal_digits("-000").to_string(), "0");
  EXPECT_EQ(BigInt::from_decimal_digits("0123").to_string(), "123");  // no octal
  // This parser is stricter than Python's int(), which takes underscores, surrounding blanks and
  // non-ASCII digits such as the last entry. A sign without digits is refused by both.
  for (const char* bad : {"", "-", "+", "1_0", "0x10", " 1", "1 ", "١"}) {
    EXPECT_THROW(BigInt::from_decimal_digits(bad), core::utils::ValueError) << bad;
  }
}

TEST(BigInt, Int64Limits) {
  EXPECT_EQ(BigInt::from_decimal_digits("9223372036854775807").to_int64(),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(BigInt::from_decimal_digits("-9223372036854775808").to_int64(),
            std::numeric_limits<std::int64_t>::min());
  // One step past each end. The negative range reaches one further than the positive, so the two
  // limits need separate checks.
  EXPECT_FALSE(BigInt::from_decimal_digits("9223372036854775808").fits_int64());
  EXPECT_FALSE(BigInt::from_decimal_digits("-9223372036854775809").fits_int64());
  EXPECT_EQ(BigInt::from_uint64(18446744073709551615ULL).to_string(), "18446744073709551615");
}

TEST(BigInt, Arithmetic) {
  const BigInt a = BigInt::from_decimal_digits("100000000000000000000");
  EXPECT_EQ((a * a).to_string(), "10000000000000000000000000000000000000000");
  // Starting from 10**20, the result passes through zero and comes out negative, so the sign has
  // to be worked out anew.
  EXPECT_EQ((a - a - a).to_string(), "-100000000000000000000");
  EXPECT_EQ((-a + BigInt(1)).to_string(), "-99999999999999999999");
  EXPECT_EQ(BigInt::pow10(25).to_string(), "10000000000000000000000000");
  EXPECT_EQ(BigInt::pow10(0).to_string(), "1");
  // Python's floor division and modulo: the remainder takes the divisor's sign.
  struct Case { std::int64_t a, b, q, m; };
  // For -7 and 2, C++ division would truncate to -3 with remainder -1; flooring gives -4 and 1,
  // since -4 * 2 + 1 = -7. The pair 6 and -3 divides exactly, so its quotient must not be lowered.
  const Case cases[] = {{7, 2, 3, 1}, {-7, 2, -4, 1}, {7, -2, -4, -1}, {-7, -2, 3, -1}, {6, -3, -2, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(BigInt::floordiv(BigInt(c.a), BigInt(c.b)), BigInt(c.q)) << c.a << "//" << c.b;
    EXPECT_EQ(BigInt::mod(BigInt(c.a), BigInt(c.b)), BigInt(c.m)) << c.a << "%" << c.b;
  }
  try {
    BigInt::floordiv(a, BigInt());
    // Without this line a division that failed to throw would pass unnoticed.
    FAIL();
  } catch (const core::utils::ZeroDivisionError& e) {
    EXPECT_STREQ(e.what(), "integer division or modulo by zero");
  }
  EXPECT_THROW(BigInt::mod(a, BigInt(0)), core::utils::ZeroDivisionError);
  // The sign isn't counted, and zero counts as one digit.
  EXPECT_EQ(BigInt::from_decimal_digits("-12345").digit_count(), 5u);
  EXPECT_EQ(BigInt().digit_count(), 1u);
  EXPECT_EQ(BigInt(-5).sign(), -1);
  EXPECT_EQ(BigInt().sign(), 0);
}

TEST(BigInt, MovedFromReadsAsZero) {
  BigInt a(5);
  BigInt b(std::move(a));
  // A moved-from number must stay usable as zero and accept a new value, as the assignment below
  // shows.
  EXPECT_EQ(a.to_string(), "0");  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.py_hash(), 0);
  a = b;
  EXPECT_EQ(a.to_string(), "5");
}

TEST(BigInt, Doubles) {
  // 1e300 has no exact double; the digits are the exact value of the nearest one, so nothing may
  // be rounded on the way.
  EXPECT_EQ(BigInt::from_double(1e300).to_string(),
            "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160");
  // Conversion truncates towards zero, and negative zero loses its sign.
  EXPECT_EQ(BigInt::from_double(-2.9).to_string(), "-2");
  EXPECT_EQ(BigInt::from_double(-0.0).to_string(), "0");
  // 2**53 + 1 has no double, so the literal itself already means 9007199254740992.
  EXPECT_EQ(BigInt::from_double(9007199254740993.0).to_string(), "9007199254740992");
  try {
    BigInt::from_double(INFINITY);
    FAIL();
  } catch (const core::utils::OverflowError& e) {
    EXPECT_STREQ(e.what(), "cannot convert float infinity to integer");
  }
  try {
    BigInt::from_double(NAN);
    FAIL();
  } catch (const core::utils::ValueError& e) {
    EXPECT_STREQ(e.what(), "cannot convert float NaN to integer");
  }
  // float(i) rounds half to even on the bits below the 53rd.
  EXPECT_EQ(BigInt::from_decimal_digits("9007199254740993").to_double(), 9007199254740992.0);
  // Doubles are 2 apart here, so 9007199254740995 is midway between ...994 and ...996 and goes to
  // ...996, whose significand is even.
  EXPECT_EQ(BigInt::from_decimal_digits("9007199254740995").to_double(), 9007199254740996.0);
  EXPECT_EQ(BigInt::from_decimal_digits("-9007199254740997").to_double(), -9007199254740996.0);
  // A hair above the half way point rounds up.
  EXPECT_EQ((BigInt::pow10(30) * BigInt::from_decimal_digits("9007199254740993") + BigInt(1)).to_double(),
            9007199254740994e30);
  const BigInt max_double = BigInt::from_double(std::numeric_limits<double>::max());
  EXPECT_EQ(max_double.to_double(), std::numeric_limits<double>::max());
  // 2**1024 - 2**970 rounds to 2**1024: too large.
  const BigInt two_1024 = BigInt::from_double(std::ldexp(1.0, 1023)) * BigInt(2);
  // The largest double is 2**1024 - 2**971, so this value lies exactly midway between it and
  // 2**1024. 2**1024 is built by doubling because no double can hold it.
  const BigInt halfway = two_1024 - BigInt::from_double(std::ldexp(1.0, 970));
  // One less than the midpoint must still round down to the largest double.
  EXPECT_EQ((halfway - BigInt(1)).to_double(), std::numeric_limits<double>::max());
  try {
    halfway.to_double();
    FAIL();
  } catch (const core::utils::OverflowError& e) {
    EXPECT_STREQ(e.what(), "int too large to convert to float");
  }
  EXPECT_THROW(BigInt::pow10(400).to_double(), core::utils::OverflowError);
}

TEST(BigInt, CompareWithDouble) {
  const BigInt big = BigInt::from_decimal_digits("9007199254740993");  // 2**53 + 1
  // The comparison has to be exact: converting the integer to a double first would round it to
  // 9007199254740992 and report equality.
  EXPECT_EQ(big.compare(9007199254740992.0), std::partial_ordering::greater);
  EXPECT_EQ(big.compare(9007199254740994.0), std::partial_ordering::less);
  EXPECT_EQ(BigInt(3).compare(3.0), std::partial_ordering::equivalent);
  EXPECT_EQ(BigInt(3).compare(3.5), std::partial_ordering::less);
  // Dropping the fraction of -3.5 would leave -3 on both sides, so the fraction has to decide.
  EXPECT_EQ(BigInt(-3).compare(-3.5), std::partial_ordering::greater);
  EXPECT_EQ(BigInt(-4).compare(-3.5), std::partial_ordering::less);
  EXPECT_EQ(BigInt(0).compare(-0.0), std::partial_ordering::equivalent);
  EXPECT_EQ(BigInt(0).compare(0.25), std::partial_ordering::less);
  // 10**400 exceeds the finite doubles and its to_double throws, yet it must still order against
  // infinities and finite values.
  EXPECT_EQ(BigInt::pow10(400).compare(INFINITY), std::partial_ordering::less);
  EXPECT_EQ(BigInt::pow10(400).compare(-INFINITY), std::partial_ordering::greater);
  EXPECT_EQ(BigInt::pow10(400).compare(1e308), std::partial_ordering::greater);
  EXPECT_EQ(BigInt(1).compare(NAN), std::partial_ordering::unordered);
}

TEST(BigInt, HashIsPythons) {
  // hash() of these ints in Python 3.11.
  struct Case { const char* value; std::int64_t hash; };
  // Python takes the magnitude modulo P = 2**61 - 1, restores the sign, and turns -1 into -2. So
  // 2**63 - 1 = 4P + 3 hashes to 3, and -(2**63) hashes to -4.
  const Case cases[] = {
      {"0", 0},
      {"-1", -2},
      {"-2", -2},
      {"2305843009213693951", 0},                    // 2**61 - 1
      {"2305843009213693950", 2305843009213693950},
      {"-2305843009213693952", -2},  // -(2**61) -> -1 -> -2
      {"9223372036854775807", 3},
      {"-9223372036854775808", -4},
      {"100000000000000000000000000000", 968863072241352051},
      {"-100000000000000000000000000000", -968863072241352051},
  };
  for (const auto& c : cases) EXPECT_EQ(BigInt::from_decimal_digits(c.value).py_hash(), c.hash) << c.value;
}

}  // namespace
