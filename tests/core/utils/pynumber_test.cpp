// Python's number texts against python3.11: the fixture written by
// tools/gen_pynumber_fixtures.py (both builds) and a live comparison over a
// million random doubles where python3.11 is found.

#include "core/utils/pynumber.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace json = core::utils::json;
using core::utils::ValueError;
using core::utils::pynumber::Digits;
using core::utils::pynumber::float_repr;
using core::utils::pynumber::parse_float;
using core::utils::pynumber::parse_int;

// Compares parse_float, parse_int and float_repr with Python's own results, matching most doubles
// by bit pattern so that the sign of a zero counts. The fixture tests take rows from a JSON
// document parsed once, on first use, and outcome() turns either a result or a raised core error
// into one string, so that a row can expect either. Hand-written cases cover other scripts,
// malformed bytes and very long texts. The live tests write generated inputs to a scratch file,
// run a Python script over it and compare its output, line by line, with the values kept in memory
// in the same order.
const json::Value& fixture() {
  static const json::Value doc = [] {
    std::ifstream in(std::string(VXL_SOURCE_DIR) + "/tests/core/utils/fixtures/pynumber.json", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return json::parse(ss.str());
  }();
  return doc;
}

// The name must be a key of the fixture's top-level object, as the result of find is dereferenced
// directly. The reference points into the static document, so it stays valid for the whole run.
const json::Array& group(std::string_view name) { return fixture().find(name)->as_array(); }

// The text is the 64-bit pattern in hex, highest digit first: "3ff8000000000000" gives 1.5.
// Copying the bytes keeps NaN payloads and the sign of zero.
double from_bits(const std::string& hex) {
  const std::uint64_t b = std::stoull(hex, nullptr, 16);
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Gives sixteen lower-case digits with leading zeros, the form of Python's '%016x', so results
// compare as plain strings: -0.0 gives "8000000000000000".
std::string to_bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof d);
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(b));
  return buf;
}

// "ValueError: <message>" of a call, or its result.
template <typename F>
std::string outcome(F&& f) {
  try {
    return f();
  } catch (const core::utils::Error& e) {
    return std::string(e.type_name()) + ": " + e.message();
  }
}

// A row holds the input, the result and the error text. A null third element means the call
// succeeded and the second element is the answer.
std::string expected_outcome(const json::Array& row) {
  return row[2].is_null() ? row[1].as_string() : row[2].as_string();
}

TEST(FloatRepr, MatchesPythonFixture) {
  const auto& rows = group("float_repr");
  // Without this, an empty or cut-down fixture would pass with nothing compared.
  ASSERT_GT(rows.size(), 5000u);
  int failures = 0;
  for (const auto& r : rows) {
    const auto& row = r.as_array();
    const double d = from_bits(row[0].as_string());
    const std::string got = float_repr(d);
    // The increment runs only after a mismatch, so failures counts them all while just the first
    // 20 are printed.
    if (got != row[1].as_string() && ++failures <= 20) {
      ADD_FAILURE() << row[0].as_string() << ": " << got << " != " << row[1].as_string();
    }
    // And the text reads back to the same double.
    if (std::isfinite(d) && to_bits(parse_float(got)) != row[0].as_string() && ++failures <= 20) {
      // Non-finite values are left out because the text of a NaN carries no payload, so its exact
      // bits cannot come back from it.
      ADD_FAILURE() << got << " does not read back";
    }
  }
  EXPECT_EQ(failures, 0);
}

TEST(ParseFloat, MatchesPythonFixture) {
  for (const auto& r : group("float")) {
    const auto& row = r.as_array();
    const std::string& text = row[0].as_string();
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_EQ(outcome([&] { return to_bits(parse_float(text)); }), expected_outcome(row));
  }
}

TEST(ParseInt, MatchesPythonFixture) {
  for (const auto& r : group("int")) {
    const auto& row = r.as_array();
    const std::string& text = row[0].as_string();
    SCOPED_TRACE(text.substr(0, 60));
    // Integers are compared as decimal text, so the comparison itself is not tied to the width of
    // a machine integer.
    EXPECT_EQ(outcome([&] { return parse_int(text).to_string(); }), expected_outcome(row));
  }
}

// Digits::ascii refuses the decimal digits of other scripts with the same
// message; white space of other scripts is still stripped.
TEST(NumberTexts, AsciiDigitsOnly) {
  // A no-break space leads and an ideographic space trails. The literal is split after \xA0
  // because a hex escape would otherwise swallow the digits that follow it.
  EXPECT_EQ(parse_float("\xC2\xA0" "12.5\xE3\x80\x80", Digits::ascii), 12.5);
  EXPECT_EQ(parse_int("\xE2\x80\xA8" "-7 ", Digits::ascii).to_string(), "-7");
  EXPECT_EQ(outcome([] { return float_repr(parse_float("\xD9\xA1.5", Digits::ascii)); }),
            "ValueError: could not convert string to float: '\xD9\xA1.5'");
  EXPECT_EQ(outcome([] { return parse_int("1\xD9\xA1", Digits::ascii).to_string(); }),
            "ValueError: invalid literal for int() with base 10: '1\xD9\xA1'");
  // Without the Digits argument the Arabic-Indic one is accepted, even beside ASCII digits in the
  // same number.
  EXPECT_EQ(float_repr(parse_float("\xD9\xA1.5")), "1.5");
  EXPECT_EQ(parse_int("1\xD9\xA1").to_string(), "11");
}

// Bytes that are no UTF-8 and lone surrogates are refused with the repr
// Python gives them; nothing reads past the text.
TEST(NumberTexts, BadInput) {
  EXPECT_EQ(outcome([] { return float_repr(parse_float("1\xFF")); }),
            "ValueError: could not convert string to float: '1\\udcff'");
  EXPECT_EQ(outcome([] { return parse_int("\xED\xA0\x80" "1").to_string(); }),
            "ValueError: invalid literal for int() with base 10: '\\ud8001'");
  EXPECT_EQ(outcome([] { return parse_int("\xE2\x82").to_string(); }),
            "ValueError: invalid literal for int() with base 10: '\\udce2\\udc82'");
  // The explicit length keeps the NUL in the text; built from the pointer alone, the view would
  // end before it.
  EXPECT_EQ(outcome([] { return float_repr(parse_float(std::string_view("1\0", 2))); }),
            "ValueError: could not convert string to float: '1\\x00'");
  // Digits beyond the limit are counted, never converted.
  const std::string huge(10'000'000, '7');
  EXPECT_EQ(outcome([&] { return parse_int(huge).to_string(); }),
            "ValueError: Exceeds the limit (4300 digits) for integer string conversion: value has 10000000 "
            "digits; use sys.set_int_max_str_digits() to increase the limit");
  // The digit limit applies to int() only; here the value is simply too large for a double.
  EXPECT_EQ(parse_float(huge), std::numeric_limits<double>::infinity());
  EXPECT_EQ(parse_float("0." + huge), 0.7777777777777778);
  // The 1 stands at decimal place 100001, so the exponent of 100000 brings it back to 0.1. Neither
  // the zeros nor the exponent may be cut off before they are combined.
  EXPECT_EQ(parse_float("0." + std::string(100'000, '0') + "1e100000"), 0.1);
  EXPECT_EQ(parse_float("-0." + std::string(100'000, '0') + "1"), -0.0);
  // Zeros of either sign compare equal, so the sign needs signbit. The exponent also has more
  // digits than a 64-bit integer can hold.
  EXPECT_TRUE(std::signbit(parse_float("-1e-999999999999999999999999")));
  // A text cut inside a UTF-8 sequence, at every length.
  const std::string arabic = "\xD9\xA1\xD9\xA2\xD9\xA3";
  for (std::size_t n = 0; n <= arabic.size(); ++n) {
    const std::string cut = arabic.substr(0, n);
    const std::string f = outcome([&] { return float_repr(parse_float(cut)); });
    const std::string i = outcome([&] { return parse_int(cut).to_string(); });
    // Each digit takes two bytes, so an even cut leaves whole digits (n = 4 reads as 12), while an
    // odd cut ends in a lone lead byte and n = 0 is the empty text.
    if (n % 2 == 0 && n > 0) {
      EXPECT_EQ(i, std::string("123").substr(0, n / 2));
    } else {
      EXPECT_EQ(i.rfind("ValueError: ", 0), 0u) << n;
      EXPECT_EQ(f.rfind("ValueError: ", 0), 0u) << n;
    }
  }
}

// A million random doubles (any 64 bits, and short decimals), their repr by
// python3.11 and by float_repr; then float() of random texts.
TEST(FloatRepr, LiveMillionDoublesAgainstPython311) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  test_support::ScratchDir dir;
  const std::string input = dir.path("doubles.txt");
  std::mt19937_64 rng(0x5eed);
  std::vector<double> values;
  values.reserve(1'000'000);
  {
    // The inner scope closes the file, and so flushes it, before Python opens it.
    std::ofstream out(input);
    for (int i = 0; i < 1'000'000; ++i) {
      double d;
      if (i % 2 == 0) {
        const std::uint64_t b = rng();
        std::memcpy(&d, &b, sizeof d);
      } else {
        // A decimal of up to 17 digits across the exponent range.
        const int digits = 1 + static_cast<int>(rng() % 17);
        std::uint64_t m = rng() % 100000000000000000ULL;
        // Each division drops the last digit: with digits = 3 there are 14 of them, and
        // 12345678901234567 becomes 123.
        for (int k = digits; k < 17; ++k) m /= 10;
        // The exponent runs from -330 to 309, far enough to reach both underflow and overflow.
        const int e = static_cast<int>(rng() % 640) - 330;
        d = parse_float(std::to_string(m) + "e" + std::to_string(e));
      }
      values.push_back(d);
      out << to_bits(d) << '\n';
    }
  }
  const std::string reprs = vxl_test::run_python311(
      "import struct, sys\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    out.append(repr(struct.unpack('<d', struct.pack('<Q', int(line, 16)))[0]))\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {input});
  std::istringstream in(reprs);
  std::string line;
  std::size_t i = 0, failures = 0;
  while (std::getline(in, line) && i < values.size()) {
    const std::string got = float_repr(values[i]);
    if (got != line && ++failures <= 20) ADD_FAILURE() << to_bits(values[i]) << ": " << got << " != " << line;
    if (std::isfinite(values[i]) && to_bits(parse_float(line)) != to_bits(values[i]) && ++failures <= 20) {
      ADD_FAILURE() << line << " reads back as " << float_repr(parse_float(line));
    }
    ++i;
  }
  // Catches Python output that ended early, which would otherwise stop the loop without a
  // mismatch.
  EXPECT_EQ(i, values.size());
  EXPECT_EQ(failures, 0u);
}

TEST(ParseFloat, LiveRandomTextsAgainstPython311) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  test_support::ScratchDir dir;
  const std::string input = dir.path("texts.txt");
  // Texts from a small alphabet: mostly numbers, some near misses.
  const char* pieces[] = {"0", "1", "5", "9", "00", "123", "4567", ".", "e", "E", "-", "+", "_", " ", "e-",
                          "e+3", "1e308", "e-320", "inf", "nan", "Infinity", "9999999999999999", "x"};
  std::mt19937_64 rng(7);
  std::vector<std::string> texts;
  {
    std::ofstream out(input, std::ios::binary);
    for (int i = 0; i < 200'000; ++i) {
      std::string t;
      const int n = 1 + static_cast<int>(rng() % 6);
      // No piece contains a newline, so each text stays on one line of the file. Gluing "1", "e-"
      // and "5" gives a valid float, while "e" alone gives an error.
      for (int k = 0; k < n; ++k) t += pieces[rng() % std::size(pieces)];
      texts.push_back(t);
      out << t << '\n';
    }
  }
  // Every text yields two output lines, float bits and then the integer, with E for a refusal.
  // Only the final newline is cut off, so trailing spaces still reach float() and int().
  const std::string results = vxl_test::run_python311(
      "import struct, sys\n"
      "out = []\n"
      "for line in open(sys.argv[1], newline='\\n'):\n"
      "    t = line[:-1]\n"
      "    try:\n"
      "        out.append('%016x' % struct.unpack('<Q', struct.pack('<d', float(t)))[0])\n"
      "    except ValueError as e:\n"
      "        out.append('E')\n"
      "    try:\n"
      "        out.append(str(int(t)))\n"
      "    except ValueError as e:\n"
      "        out.append('E')\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {input});
  std::istringstream in(results);
  std::string f, i;
  std::size_t n = 0, failures = 0;
  while (std::getline(in, f) && std::getline(in, i) && n < texts.size()) {
    const std::string& t = texts[n++];
    std::string got_f, got_i;
    try {
      got_f = to_bits(parse_float(t));
    } catch (const ValueError&) {
      got_f = "E";
    }
    try {
      got_i = parse_int(t).to_string();
    } catch (const ValueError&) {
      got_i = "E";
    }
    if ((got_f != f || got_i != i) && ++failures <= 20) {
      ADD_FAILURE() << "'" << t << "': float " << got_f << " / " << f << ", int " << got_i << " / " << i;
    }
  }
  EXPECT_EQ(n, texts.size());
  EXPECT_EQ(failures, 0u);
}

}  // namespace
