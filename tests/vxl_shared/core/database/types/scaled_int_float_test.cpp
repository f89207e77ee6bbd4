// The scaled-integer column against Python's decimal (committed fixtures and
// a live sweep), its refusals by kind, round trips of 15-digit integers, its
// value semantics, and comparisons in statements on a real SQLite file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <array>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>

#include "core/database/records.hpp"
#include "core/utils/decimal.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"
#include "support/shared_records.hpp"
#include "vxl_shared/core/database/types.hpp"

namespace {

namespace rec = core::database::records;
namespace json = core::utils::json;
namespace value = core::utils::value;
using vxl_shared::core::database::types::ScaledIntFloat;
using vxl_shared::core::database::types::UuidV7Blob;

// Compares a column type that stores a decimal number as an integer multiple with Python's
// decimal, exactly and including the errors. Cases come from a committed fixture file or, when a
// Python interpreter is found, from random values sent to the generator script. Both routes turn a
// described value into an input, run one conversion and reduce the result to a small JSON array
// that is compared as text. Other tests pin rounding, limits and equality by hand, and the last
// one checks that values compared in statements are scaled like stored ones.
std::string read_file(const std::filesystem::path& p) {
  // Binary mode keeps line endings as they are, which the byte comparison of the committed
  // fixtures relies on.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::filesystem::path fixture_path() {
  // Built from the source directory given by the build, so the tests do not depend on the working
  // directory.
  return std::filesystem::path(VXL_SOURCE_DIR) / "tests" / "vxl_shared" / "core" / "database" / "fixtures" /
         "scaled_int_float.json";
}
std::filesystem::path generator() {
  return std::filesystem::path(VXL_SOURCE_DIR) / "tools" / "gen_scaled_int_float_fixtures.py";
}

// Writes the bit pattern as 16 hex digits, so results are compared exactly: 1.0 becomes
// 3ff0000000000000, and 0.0 and -0.0 stay different.
std::string float_hex(double f) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
  return buf;
}
// The inverse of float_hex. It goes through the bits, so no decimal parsing can alter the value.
double from_hex(const std::string& h) {
  const std::uint64_t bits = std::stoull(h, nullptr, 16);
  double f = 0;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// A fixture description as an application value.
value::Value build(const json::Value& d) {
  const auto& kind = d.as_array()[0].as_string();
  const auto& v = d.as_array()[1];
  if (kind == "float") return value::Value(from_hex(v.as_string()));
  // Integers go through BigInt, so a case may hold a number beyond 64 bits and test how it is
  // refused.
  if (kind == "int") return value::Value(core::utils::bigint::BigInt::from_decimal_digits(v.as_string()));
  if (kind == "str") return value::Value(v.as_string());
  return value::Value(v.as_bool());
}
// The same as a stored value (reading).
rec::SqlValue stored(const json::Value& d) {
  const auto& kind = d.as_array()[0].as_string();
  const auto& v = d.as_array()[1];
  if (kind == "float") return from_hex(v.as_string());
  // A stored integer is a 64-bit one, so a larger number in a case would throw here instead of
  // reaching the column type.
  if (kind == "int") return std::stoll(v.as_string());
  return v.as_string();
}

template <class F>
json::Value outcome(F&& f) {
  // Gives either ok with the result or error with the type and message, so successes and refusals
  // are compared the same way. Exceptions outside the core error family pass through and fail the
  // test.
  try {
    return json::Array{"ok", f()};
  } catch (const core::utils::Error& e) {
    return json::Array{"error", e.type_name(), e.message()};
  }
}

json::Value bind_outcome(const value::Value& v, std::int64_t scale) {
  // The column type is built inside the callback, so a refused scale would also be recorded as an
  // outcome.
  return outcome([&] { return std::to_string(std::get<std::int64_t>(ScaledIntFloat(scale).process_bind_param(v))); });
}
json::Value result_outcome(const rec::SqlValue& s, std::int64_t scale) {
  return outcome([&] { return float_hex(ScaledIntFloat(scale).process_result_value(s).as_float()); });
}

TEST(ScaledIntFloatFixtures, BindAndResultAsPythonDecimal) {
  const json::Value doc = json::parse(read_file(fixture_path()));
  const auto& cases = doc.find("cases")->as_array();
  // Guards against an empty or cut fixture file, with which the loop would pass without checking
  // much.
  ASSERT_GT(cases.size(), 300u);
  for (const auto& c : cases) {
    const auto& d = *c.find("value");
    const std::int64_t scale = c.find("scale")->as_int();
    SCOPED_TRACE(c.find("kind")->as_string() + " " + json::dump_one_line(d) + " scale " + std::to_string(scale));
    const json::Value got =
        c.find("kind")->as_string() == "bind" ? bind_outcome(build(d), scale) : result_outcome(stored(d), scale);
    EXPECT_EQ(json::dump_one_line(got), json::dump_one_line(*c.find("outcome")));
  }
}

TEST(ScaledIntFloat, RoundsTheWrittenDigitsNotTheDouble) {
  struct Case {
    double v;
    std::int64_t scale;
    std::int64_t stored;
  };
  // Scaling uses the shortest decimal text of the double and rounds halves away from zero. 1.005
  // at 100 is 100.5 and gives 101; -0.00005 at 10000 is -0.5 and gives -1; 0.1 + 0.2 is a hair
  // over 0.3 and still gives 3000.
  const Case cases[] = {
      {1.005, 100, 101}, {5, 100, 500},        {2.675, 100, 268},   {0.00015, 10000, 2}, {0.1 + 0.2, 10000, 3000},
      {28.5, 10000, 285000}, {-0.00004, 10000, 0}, {-0.00005, 10000, -1}, {2.5, 1, 3},    {-2.5, 1, -3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.v) + " at " + std::to_string(c.scale));
    EXPECT_EQ(ScaledIntFloat(c.scale).bind(c.v), rec::SqlValue(c.stored));
  }
  // A double product would give 100 and 1.
  EXPECT_NE(std::llround(1.005 * 100), 101);
  // Reading must return the double closest to the decimal quotient, so exact equality with the
  // literal is intended.
  EXPECT_EQ(std::get<double>(ScaledIntFloat(10000).result(rec::SqlValue(std::int64_t{10001}))), 1.0001);
  EXPECT_EQ(std::get<double>(ScaledIntFloat(100).result(rec::SqlValue(std::int64_t{12345}))), 123.45);
  EXPECT_EQ(std::get<double>(ScaledIntFloat(10000).result(rec::SqlValue(std::int64_t{-5}))), -0.0005);
  // A missing value passes through both directions without being scaled.
  EXPECT_EQ(ScaledIntFloat(100).process_bind_param(value::Value()), rec::SqlValue());
  EXPECT_TRUE(ScaledIntFloat(100).process_result_value(rec::SqlValue()).is_none());
  // A decimal goes by its own text.
  EXPECT_EQ(ScaledIntFloat(100).process_bind_param(value::Value(core::utils::decimal::Decimal::parse("0.125"))),
            rec::SqlValue(std::int64_t{13}));
}

TEST(ScaledIntFloat, RefusalsByKind) {
  const ScaledIntFloat length(10000);
  struct Case {
    value::Value v;
    const char* type;
    const char* message;
  };
  // A boolean is refused, not read as 1. NaN and infinity fail in different ways. 1e25 times 10000
  // has 30 digits, more than decimal's default precision of 28, while 9.3e14 times 10000 is
  // 9.3e18, which decimal can hold but a signed 64-bit integer cannot.
  const Case cases[] = {
      {value::Value(true), "InvalidOperation", "[<class 'decimal.ConversionSyntax'>]"},
      {value::Value("12 in"), "InvalidOperation", "[<class 'decimal.ConversionSyntax'>]"},
      {value::Value(std::nan("")), "ValueError", "cannot convert NaN to integer"},
      {value::Value(HUGE_VAL), "InvalidOperation", "[<class 'decimal.InvalidOperation'>]"},
      {value::Value(1e25), "InvalidOperation", "[<class 'decimal.InvalidOperation'>]"},
      // About 9.2e14 inches is the last that fits 64 bits: refused, never wrapped.
      {value::Value(9.3e14), "OverflowError", "Python int too large to convert to SQLite INTEGER"},
      {value::Value(-9.3e14), "OverflowError", "Python int too large to convert to SQLite INTEGER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(value::repr(c.v));
    try {
      (void)length.process_bind_param(c.v);
      ADD_FAILURE() << "accepted";
    } catch (const core::utils::Error& e) {
      EXPECT_STREQ(e.type_name(), c.type);
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // 9.2e18 is still below the 64-bit limit of about 9.223e18, so this value is stored.
  EXPECT_EQ(length.bind(9.2e14), rec::SqlValue(std::int64_t{9200000000000000000}));
  EXPECT_THROW((void)length.result(rec::SqlValue(std::string("x"))), core::utils::decimal::InvalidOperation);
  EXPECT_THROW((void)length.result(rec::SqlValue(rec::Blob{"ab"})), core::utils::TypeError);
  // Numeric text and real numbers found in the column are divided by the scale too: 285000 gives
  // 28.5, and 1.5 below gives 0.00015.
  EXPECT_EQ(std::get<double>(length.result(rec::SqlValue(std::string("285000")))), 28.5);
  EXPECT_EQ(std::get<double>(length.result(rec::SqlValue(1.5))), 0.00015);
}

TEST(ScaledIntFloat, FifteenDigitIntegersSurviveReadThenWrite) {
  // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
  std::mt19937_64 rng(20261226);
  for (std::int64_t scale : {std::int64_t{1}, std::int64_t{100}, std::int64_t{10000}}) {
    const ScaledIntFloat type(scale);
    for (int i = 0; i < 20000; ++i) {
      // The number of digits is drawn first, so short integers occur about as often as long ones.
      // Fifteen is the limit because a double keeps any decimal of up to 15 significant digits.
      const int digits = 1 + static_cast<int>(rng() % 15);
      std::int64_t n = static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(std::pow(10.0, digits)));
      if (rng() & 1) n = -n;
      const rec::Datum back = type.result(rec::SqlValue(n));
      ASSERT_EQ(type.bind(back), rec::SqlValue(n)) << n << " at " << scale;
    }
  }
}

TEST(ScaledIntFloat, ValueSemantics) {
  EXPECT_THROW(
      {
        try {
          // The inner handler checks the message and throws again, so the outer macro can still
          // check the type.
          ScaledIntFloat bad(0);
        } catch (const core::utils::ValueError& e) {
          EXPECT_STREQ(e.what(), "scale must be > 0");
          throw;
        }
      },
      core::utils::ValueError);
  EXPECT_THROW(ScaledIntFloat(-1), core::utils::ValueError);
  const ScaledIntFloat a(100), b(100), c(10000);
  EXPECT_EQ(a.repr(), "ScaledIntFloat(scale=100)");
  EXPECT_TRUE(a == b);
  // Equal types must hash alike, or they could not be found again in a hashed container.
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(std::hash<ScaledIntFloat>{}(a), std::hash<ScaledIntFloat>{}(b));
  EXPECT_FALSE(a == c);
  EXPECT_FALSE(a.equals(UuidV7Blob()));
  EXPECT_TRUE(a.equals(b));
  const auto copy = a.copy();
  EXPECT_TRUE(*copy == a);
  // The copy is equal but is an object of its own.
  EXPECT_NE(copy.get(), &a);
  EXPECT_EQ(a.ddl(), "INTEGER");
  static_assert(ScaledIntFloat::cache_ok && UuidV7Blob::cache_ok);
}

// Python's decimal on random doubles and texts of every magnitude.
TEST(ScaledIntFloatLive, RandomValuesMatchPython) {
  const auto& python = vxl_test::find_python311();
  // Without an interpreter the test is skipped, not failed; the committed fixtures still cover the
  // conversions.
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  std::mt19937_64 rng(7);
  std::string text = "[";
  auto add = [&](const char* kind, const char* vk, const std::string& v, std::int64_t scale) {
    if (text.size() > 1) text += ',';
    // A case is written as kind, a pair of value type and text, and scale, for example
    // ["bind",["float","3ff0000000000000"],100].
    text += std::string("[\"") + kind + "\",[\"" + vk + "\",\"" + v + "\"]," + std::to_string(scale) + "]";
  };
  for (int i = 0; i < 3000; ++i) {
    const std::int64_t scale = std::array<std::int64_t, 4>{1, 100, 10000, 7}[rng() % 4];
    double f = 0;
    if (i % 3 == 0) {
      // Random bits reach the extremes: NaN, infinities, subnormal numbers and very large
      // exponents.
      const std::uint64_t bits = rng();
      std::memcpy(&f, &bits, sizeof f);
    } else {
      // A fraction below 1 is scaled by a power of two from -40 to 39, which gives ordinary
      // magnitudes on both sides of 1.
      f = std::ldexp(static_cast<double>(rng() % 100000000) / 1e8, static_cast<int>(rng() % 80) - 40);
      if (rng() & 1) f = -f;
      // Rounding to four places and adding half a unit lands near a tie at scale 10000: 1.2345
      // becomes about 1.23455, which scales to about 12345.5.
      if (i % 3 == 2) f = std::round(f * 1e4) / 1e4 + 0.00005;  // near ties
    }
    add("bind", "float", float_hex(f), scale);
    add("result", "int", std::to_string(static_cast<std::int64_t>(rng())), scale);
  }
  text += "]";
  // Parsing the very text that is sent to Python makes both sides work from the same cases in the
  // same order.
  const json::Value parsed = json::parse(text);
  const auto& cases = parsed.as_array();
  test_support::ScratchDir dir;
  const std::string input = dir.path("cases.json");
  {
    // The block closes the stream, so the whole file is on disk before the process starts.
    std::ofstream out(input, std::ios::binary);
    out << text;
  }
  const auto r = vxl_test::run_process(python.program, {generator().string(), "--live", input});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  const json::Value expected = json::parse(r.out);
  // Must stop the test on a mismatch, because the loop reads both arrays by the same index.
  ASSERT_EQ(expected.as_array().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i].as_array();
    const std::int64_t scale = c[2].as_int();
    const json::Value got =
        c[0].as_string() == "bind" ? bind_outcome(build(c[1]), scale) : result_outcome(stored(c[1]), scale);
    ASSERT_EQ(json::dump_one_line(got), json::dump_one_line(expected.as_array()[i])) << json::dump_one_line(cases[i]);
  }
}

TEST(ScaledIntFloatLive, CommittedFixturesAreWhatTheGeneratorWrites) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  test_support::ScratchDir dir;
  // The generator writes to a scratch directory, so the check cannot overwrite the committed file.
  const std::string output = dir.path("scaled_int_float.json");
  const auto r = vxl_test::run_process(python.program, {generator().string(), output});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // A plain truth check keeps a failure from printing both files in full.
  EXPECT_TRUE(read_file(output) == read_file(fixture_path())) << "the committed fixtures differ from " << generator();
}

// Values compared with the columns in statements go through the same codecs.
class ColumnTypesOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path("catalog.db");
    shared_records::create_file(path_);
  }
  test_support::ScratchDir dir_;
  std::string path_;
};

TEST_F(ColumnTypesOnFile, ComparedLiteralsAreBoundByTheColumn) {
  using shared_records::make;
  using shared_records::mapper;
  core::utils::uuid::Uuid spec_uid;
  {
    // The session is limited to this block, so the later one has to read the rows from the file.
    rec::Session s(shared_records::connect(path_));
    auto mfr = make("Manufacturer", {{"name", std::string("Easton")}, {"normalized_name", std::string("easton")}});
    auto mdl = make("Model", {{"component_type", std::string("fletching")}, {"model", std::string("Blazer")},
                              {"normalized_model", std::string("blazer")}});
    mdl->set_one("manufacturer", mfr);
    auto spec = make("FletchSpec", {{"length_in", 28.5}, {"weight_gr", 6.25}});
    spec->set_one("model", mdl);
    // A second row makes a comparison that matches too much visible in the counts below.
    auto other = make("FletchSpec", {{"length_in", 2.0}, {"weight_gr", 5.0}});
    other->set_one("model", mdl);
    s.add(mfr);
    s.commit();
    spec_uid = std::get<core::utils::uuid::Uuid>(spec->get("uid"));
  }
  {
    core::database::sqlite::Connection c(path_, core::database::sqlite::OpenMode::read_only);
    auto st = c.prepare("SELECT length_in, weight_gr FROM fletch_spec WHERE uid = ?");
    st.bind_blob(1, std::string(reinterpret_cast<const char*>(spec_uid.bytes.data()), 16));
    ASSERT_TRUE(st.step());
    // 28.5 at scale 10000 is stored as 285000, and 6.25 at scale 100 as 625.
    EXPECT_EQ(st.column_int64(0), 285000);
    EXPECT_EQ(st.column_int64(1), 625);
  }
  rec::Session s(shared_records::connect(path_));
  const auto& fletch = mapper("FletchSpec");
  auto found = s.scalars(rec::Select::records(fletch).where(rec::column(fletch, "length_in") == rec::Datum(28.5)));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::get<double>(found[0]->get("length_in")), 28.5);
  // The literal is scaled and rounded as well: 2.00001 becomes 20000, equal to the stored 2.0, so
  // just the 28.5 row is greater. Compared unscaled, both stored integers would exceed it.
  EXPECT_EQ(s.scalars(rec::Select::records(fletch).where(rec::column(fletch, "length_in") > rec::Datum(2.00001))).size(), 1u);

  const std::string bytes(reinterpret_cast<const char*>(spec_uid.bytes.data()), 16);
  // The key column accepts a uuid, its 16 raw bytes, its text and its text in braces, and each
  // must find the same row.
  const rec::Datum keys[] = {spec_uid, rec::Bytes{bytes}, core::utils::uuid::to_string(spec_uid),
                             "{" + core::utils::uuid::to_string(spec_uid) + "}"};
  for (const auto& key : keys) {
    SCOPED_TRACE(rec::datum_repr(key));
    auto by_key = s.scalars(rec::Select::records(fletch).where(rec::column(fletch, "uid") == key));
    ASSERT_EQ(by_key.size(), 1u);
    // The session returns the instance it already holds for this key, so the pointers are equal.
    EXPECT_EQ(by_key[0].get(), found[0].get());
  }
}

}  // namespace
