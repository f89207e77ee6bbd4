// decimal.Decimal against python3.11 (the fixture written by
// tools/gen_pynumber_fixtures.py), and what measurements need of it.

#include "core/utils/decimal.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"
#include "core/utils/pynumber.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace json = core::utils::json;
using core::utils::bigint::BigInt;
using core::utils::decimal::Decimal;
using core::utils::decimal::InvalidOperation;
using core::utils::decimal::Rounding;

// Parses the fixture once, on first use, and keeps it in a static, so the references that this
// function and rows() hand out stay valid for the whole run. The fixture must exist and have a
// "decimal" entry.
const json::Value& section() {
  static const json::Value doc = [] {
    std::ifstream in(std::string(VXL_SOURCE_DIR) + "/tests/core/utils/fixtures/pynumber.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str());
  }();
  return *doc.find("decimal");
}

const json::Array& rows(std::string_view name) { return section().find(name)->as_array(); }

// The fixture holds doubles as the hexadecimal text of their 64 bits, so negative zero, NaNs and
// the last bit arrive unchanged. memcpy reinterprets the bits without breaking the aliasing rules.
double from_bits(const std::string& hex) {
  const std::uint64_t b = std::stoull(hex, nullptr, 16);
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Folds a result or a library error into one string, "Type: message" for errors, so one comparison
// covers success and failure alike. Exceptions outside core::utils::Error pass through and fail
// the test.
template <typename F>
std::string outcome(F&& f) {
  try {
    return f();
  } catch (const core::utils::Error& e) {
    return std::string(e.type_name()) + ": " + e.message();
  }
}

// The fixture's [..., result, error] ending, as outcome() shows it.
std::string expected(const json::Array& row, std::size_t result_at) {
  const json::Value& r = row[result_at];
  const json::Value& e = row[result_at + 1];
  // A recorded error takes precedence over the result column. Integer results become text, because
  // outcome() yields strings.
  if (!e.is_null()) return e.as_string();
  if (r.is_int()) return std::to_string(r.as_int());
  return r.as_string();
}

// Throws on bad text, so where a row may record a parse error the call belongs inside the lambda
// given to outcome().
Decimal D(std::string_view text) { return Decimal::parse(text); }

TEST(Decimal, ParseStrReprMatchPython) {
  for (const auto& r : rows("parse")) {
    const auto& row = r.as_array();
    const std::string& text = row[0].as_string();
    SCOPED_TRACE(text);
    const std::string got = outcome([&] {
      const Decimal d = D(text);
      return d.str() + " " + d.repr();
    });
    // A row is the input, a pair of str and repr, and an error; a null error means Python accepted
    // the text.
    const std::string want = row[2].is_null()
                                 ? row[1].as_array()[0].as_string() + " " + row[1].as_array()[1].as_string()
                                 : row[2].as_string();
    EXPECT_EQ(got, want);
  }
}

TEST(Decimal, FromDoubleAndIntAreExact) {
  for (const auto& r : rows("from_double")) {
    const auto& row = r.as_array();
    // Conversion keeps the double's full binary value: Python's Decimal(0.1) shows
    // 0.1000000000000000055511151231257827021181583404541015625, not 0.1.
    EXPECT_EQ(Decimal::from_double(from_bits(row[0].as_string())).str(), row[1].as_string()) << row[0].as_string();
  }
  for (const auto& r : rows("from_int")) {
    const auto& row = r.as_array();
    EXPECT_EQ(Decimal::from_int(BigInt::from_decimal_digits(row[0].as_string())).str(), row[1].as_string());
  }
  // The smallest int64 has no positive counterpart in that type, so its magnitude can't be had by
  // plain negation.
  EXPECT_EQ(Decimal::from_int(std::numeric_limits<std::int64_t>::min()).str(), "-9223372036854775808");
  EXPECT_EQ(Decimal::from_int(0).repr(), "Decimal('0')");
}

TEST(Decimal, QuantizeBothRoundingsMatchPython) {
  for (const auto& r : rows("quantize")) {
    const auto& row = r.as_array();
    const Rounding rounding = row[2].as_string() == "half_up" ? Rounding::half_up : Rounding::half_even;
    SCOPED_TRACE(row[0].as_string() + " quantize " + row[1].as_string() + " " + row[2].as_string());
    // Both texts are parsed inside the lambda, so an error from parsing is compared in the same
    // way as one from quantize.
    EXPECT_EQ(outcome([&] { return D(row[0].as_string()).quantize(D(row[1].as_string()), rounding).str(); }),
              expected(row, 3));
  }
}

TEST(Decimal, ScalebMatchesPython) {
  for (const auto& r : rows("scaleb")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string() + " scaleb " + std::to_string(row[1].as_int()));
    EXPECT_EQ(outcome([&] { return D(row[0].as_string()).scaleb(row[1].as_int()).str(); }), expected(row, 2));
  }
}

TEST(Decimal, ConversionsMatchPython) {
  using core::utils::pynumber::float_repr;
  for (const auto& r : rows("to_double")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string());
    // Comparing the repr text tells -0.0 from 0.0 and lets a NaN match a NaN, neither of which ==
    // on doubles would do.
    EXPECT_EQ(outcome([&] { return float_repr(D(row[0].as_string()).to_double()); }), expected(row, 1));
  }
  for (const auto& r : rows("to_integer")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string());
    EXPECT_EQ(outcome([&] { return D(row[0].as_string()).to_integer().to_string(); }), expected(row, 1));
  }
  for (const auto& r : rows("copy_abs")) {
    const auto& row = r.as_array();
    EXPECT_EQ(D(row[0].as_string()).copy_abs().str(), row[1].as_string()) << row[0].as_string();
  }
}

// Hashes follow Python's numeric rule modulo P = 2**61 - 1. For 1.5 = 3/2, the inverse of 2 is
// 2**60, and 3 * 2**60 reduces to 2**60 + 1 = 1152921504606846977, the number expected below.
TEST(Decimal, HashMatchesPython) {
  for (const auto& r : rows("hash")) {
    const auto& row = r.as_array();
    const Decimal d = D(row[0].as_string());
    // A signalling NaN isn't skipped; it goes on to be compared with the row's recorded outcome.
    if (d.is_nan() && !d.is_snan()) continue;  // Python hashes a NaN by identity
    SCOPED_TRACE(row[0].as_string());
    EXPECT_EQ(outcome([&] { return std::to_string(d.py_hash()); }), expected(row, 1));
  }
  // Equal ints, floats and decimals hash alike.
  EXPECT_EQ(D("1.5").py_hash(), 1152921504606846977);
  // Trailing zeros and the exponent form must not affect the hash, or equal numbers would land in
  // different hash buckets.
  EXPECT_EQ(D("-12.000").py_hash(), BigInt(-12).py_hash());
  EXPECT_EQ(D("1E+30").py_hash(), BigInt::pow10(30).py_hash());
}

TEST(Decimal, ComparisonsMatchPython) {
  // Shared by the Decimal, double and integer tables. Column 3 holds Python's comparison and
  // column 4 its error.
  auto check = [](const Decimal& a, const auto& other, const json::Array& row) {
    const std::optional<int> c = a.compare(other);
    // Python's NaN result and its raised error both correspond to an empty optional here, so both
    // read as "unordered".
    const std::string want = row[3].is_null() && row[4].is_null() ? "unordered"
                             : !row[4].is_null()                  ? "unordered"
                                                                  : std::to_string(row[3].as_int());
    EXPECT_EQ(c ? std::to_string(*c) : "unordered", want);
  };
  for (const auto& r : rows("compare")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string() + " vs " + row[1].as_string());
    // These rows are parsed outside outcome(), so their texts must be valid decimals.
    const Decimal a = D(row[0].as_string()), b = D(row[1].as_string());
    // Python's == raises for a signalling NaN; here it is false.
    EXPECT_EQ(a == b, row[2].is_bool() && row[2].as_bool());
    check(a, b, row);
  }
  for (const auto& r : rows("compare_double")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string() + " vs " + row[1].as_string());
    const Decimal a = D(row[0].as_string());
    const double f = from_bits(row[1].as_string());
    // An empty optional never equals 0, so a NaN comes out as not equal.
    EXPECT_EQ(a.compare(f) == std::optional<int>(0), row[2].as_bool());
    check(a, f, row);
  }
  for (const auto& r : rows("compare_int")) {
    const auto& row = r.as_array();
    SCOPED_TRACE(row[0].as_string() + " vs " + row[1].as_string());
    const Decimal a = D(row[0].as_string());
    const BigInt i = BigInt::from_decimal_digits(row[1].as_string());
    EXPECT_EQ(a.compare(i) == std::optional<int>(0), row[2].as_bool());
    check(a, i, row);
  }
}

// What canonical measurements ask: quantize half up to 2 or 4 places, a
// zero made absolute keeping its exponent, the 28-digit limit.
TEST(Decimal, MeasurementQuantizing) {
  const Decimal inches = D("0.0001"), grains = D("0.01");
  // The sign is dropped after rounding because a value such as -0.00004 becomes a zero only then.
  // Other negative results keep their sign, as -0.0001 shows.
  auto canonical = [](const Decimal& v, const Decimal& q) {
    Decimal r = v.quantize(q, Rounding::half_up);
    if (r.is_zero()) r = r.copy_abs();
    return r.str();
  };
  EXPECT_EQ(canonical(D("-0.00004"), inches), "0.0000");
  EXPECT_EQ(canonical(Decimal::from_double(-0.0), grains), "0.00");
  // A tie under half_up moves away from zero, for negative numbers too.
  EXPECT_EQ(canonical(D("-0.00005"), inches), "-0.0001");
  EXPECT_EQ(canonical(D("2.345"), grains), "2.35");
  // The double 2.675 lies slightly below 2.675, so its exact value would round to 2.67. Going
  // through the shortest repr text gives the 2.68 a user expects.
  EXPECT_EQ(canonical(D(core::utils::pynumber::float_repr(2.675)), grains), "2.68");
  EXPECT_EQ(canonical(D("1E+16"), inches), "10000000000000000.0000");
  // 24 nines and four decimals make exactly 28 digits, the most that quantize accepts.
  EXPECT_EQ(canonical(D(std::string(24, '9') + ".9999"), inches), std::string(24, '9') + ".9999");
  EXPECT_EQ(canonical(D("1e24"), grains), "1000000000000000000000000.00");
  try {
    D("1e24").quantize(inches, Rounding::half_up);
    FAIL() << "1e24 inches need 29 digits";
  } catch (const InvalidOperation& e) {
    EXPECT_STREQ(e.what(), "[<class 'decimal.InvalidOperation'>]");
    EXPECT_STREQ(e.type_name(), "InvalidOperation");
  }
  // Stored integers: scaled by a power of ten, rounded to a whole number.
  auto stored = [](std::string_view text, int places) {
    // "1.005" with two places becomes 100.5 and then 101. A negative value that rounds to zero
    // yields plain "0", as integers have no negative zero.
    return D(text).scaleb(places).quantize(D("1"), Rounding::half_up).to_integer().to_string();
  };
  EXPECT_EQ(stored("1.005", 2), "101");
  EXPECT_EQ(stored("0.00015", 4), "2");
  EXPECT_EQ(stored("-0.00004", 4), "0");
  EXPECT_EQ(stored("-0.00005", 4), "-1");
  EXPECT_EQ(stored("-2.5", 0), "-3");
  // The way back from a stored integer: scaling by -4 turns 10001 into 1.0001.
  EXPECT_EQ(D("10001").scaleb(-4).to_double(), 1.0001);
  EXPECT_EQ(D("-5").scaleb(-4).to_double(), -0.0005);
}

// Texts that are no decimal, however odd, end in ConversionSyntax.
TEST(Decimal, BadInput) {
  const std::string conversion = "InvalidOperation: [<class 'decimal.ConversionSyntax'>]";
  // The texts include a byte that UTF-8 doesn't use, an encoded surrogate, sequences cut short and
  // an embedded NUL, whose explicit length keeps it in the string.
  for (const std::string& text : {std::string("1\xFF"), std::string("\xED\xA0\x80"), std::string("\xE2\x82"),
                                 std::string("1\0", 2), std::string("NaN\xD9"), std::string("\xC2")}) {
    EXPECT_EQ(outcome([&] { return D(text).str(); }), conversion);
  }
  // Parsing and integer conversion keep all 10,000 digits; the 28-digit limit applies to the
  // result of quantize, so two decimals pass and a whole number of that length is refused.
  const std::string many(10'000, '7');
  EXPECT_EQ(D(many).str(), many);
  EXPECT_EQ(D(many).to_integer().to_string(), many);
  EXPECT_EQ(D("0." + many).quantize(D("0.01"), Rounding::half_even).str(), "0.78");
  EXPECT_EQ(outcome([&] { return D(many).quantize(D("1"), Rounding::half_even).str(); }),
            "InvalidOperation: [<class 'decimal.InvalidOperation'>]");
  // The exponent is far too small to write the number out in digits, so it has to round to zero
  // without being expanded.
  EXPECT_EQ(D("1E-1999999999999999997").quantize(D("1"), Rounding::half_up).str(), "0");
  // Overflow gives infinity here, whereas BigInt::to_double throws.
  EXPECT_EQ(D(many).to_double(), std::numeric_limits<double>::infinity());
}

// Texts whose exponents lie about every edge of the widest range and of the
// 64-bit integers, with fraction digits that move the exponent, read here and
// by python3.11; then scaleb about its bounds.
TEST(Decimal, LiveExponentEdgesAgainstPython311) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const std::vector<std::string> edges = {"999999999999999999", "1000000000000000000", "1999999999999999997",
                                          "1999999999999999998", "9223372036854775807", "9223372036854775808",
                                          "18446744073709551615", "18446744073709551616", "922337203685477580",
                                          "4000000000000000000", "99999999999999999999999"};
  // The fixed seed yields the same texts on each run, so a mismatch can be reproduced.
  std::mt19937_64 rng(0xdec1);
  std::vector<std::string> texts;
  for (int i = 0; i < 4000; ++i) {
    std::string e = edges[rng() % edges.size()];
    // Nudged by a little, at times.
    if (rng() % 2) {
      // Replaces the last digit with 0 to 4, which moves the exponent a few steps around the edge.
      std::string nudged = std::to_string(rng() % 5);
      e = e.substr(0, e.size() - 1) + nudged;
    }
    const std::size_t whole = rng() % 4, fraction = rng() % 4;
    std::string text = rng() % 3 == 0 ? "-" : "";
    for (std::size_t k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
    // With no whole digits, the point and at least one fraction digit are written, so the text has
    // a digit in any case.
    if (fraction || whole == 0) text += ".";
    for (std::size_t k = 0; k < fraction || (whole == 0 && k == 0); ++k) text += static_cast<char>('0' + rng() % 10);
    text += rng() % 2 ? "e" : "E";
    text += rng() % 2 ? "-" : (rng() % 2 ? "+" : "");
    // Up to two leading zeros go before the exponent's digits and must not change its value.
    texts.push_back(text + std::string(rng() % 3, '0') + e);
  }
  test_support::ScratchDir dir;
  const std::string input = dir.path("texts.txt");
  {
    // The inner block closes the stream, so the file is fully written before Python opens it.
    std::ofstream out(input);
    for (const auto& t : texts) out << t << '\n';
  }
  // The script prints three outcomes per text, joined by " | ", with errors as "Type: message".
  // That is the layout outcome() produces, so whole lines can be compared.
  const std::string answers = vxl_test::run_python311(
      "import decimal, sys\n"
      "def shown(f):\n"
      "    try:\n"
      "        return str(f())\n"
      "    except decimal.DecimalException as e:\n"
      "        return type(e).__name__ + ': ' + str(e)\n"
      "for line in open(sys.argv[1]):\n"
      "    t = line.strip()\n"
      "    print(' | '.join(shown(f) for f in (lambda: decimal.Decimal(t),\n"
      "        lambda: decimal.Decimal(t).scaleb(-2000054), lambda: decimal.Decimal(t).scaleb(2000054))))\n",
      {input});
  std::istringstream in(answers);
  std::string line;
  std::size_t i = 0, failures = 0;
  while (std::getline(in, line) && i < texts.size()) {
    const std::string got = outcome([&] { return D(texts[i]).str(); }) + " | " +
                            outcome([&] { return D(texts[i]).scaleb(-2000054).str(); }) + " | " +
                            outcome([&] { return D(texts[i]).scaleb(2000054).str(); });
    // Reports the first 20 mismatches and goes on counting, which keeps the output readable when
    // much breaks at once.
    if (got != line && ++failures <= 20) ADD_FAILURE() << texts[i] << ": " << got << " != " << line;
    ++i;
  }
  // The loop also ends when Python's output runs out, so this check catches an answer that stopped
  // early.
  EXPECT_EQ(i, texts.size());
  EXPECT_EQ(failures, 0u);
}

}  // namespace
