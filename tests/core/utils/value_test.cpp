/*
 * Holds the value model to what Python does, first row by row against a JSON file of recorded
 * outcomes, then by cases written out here. A recorded description goes through build() to become
 * a Value, the operation runs inside outcome_of(), and its text is compared with what
 * expected_outcome() makes of the recorded result or error. The parsed document and the
 * enumeration types are statics built on first use and shared by the tests. The later tests cover
 * nesting far beyond Python's recursion limit, destruction of shared values, use from several
 * threads, and the accessors, containers, enumerations and records.
 */
#include "core/utils/value.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/utils/errors.hpp"
#include "core/utils/json.hpp"
#include "support/python311.hpp"

namespace {

namespace stdfs = std::filesystem;
namespace json = core::utils::json;
using namespace core::utils::value;

// The enumerations the fixtures name, as their Python twins declare them.
const EnumType& enum_s() {
  // An EnumMember holds the address of its type, so each type is a function-local static: it keeps
  // one address for the whole run and outlives the values built from it.
  static const EnumType t("S", EnumBase::str_enum, {{"shaft", Value("shaft")}, {"point", Value("point")}});
  return t;
}
const EnumType& enum_m() {
  static const EnumType t("M", EnumBase::str_mixin, {{"shaft", Value("shaft")}});
  return t;
}
const EnumType& enum_i() {
  static const EnumType t("I", EnumBase::int_enum, {{"a", Value(1)}, {"b", Value(2)}});
  return t;
}
const EnumType& enum_p() {
  static const EnumType t("P", EnumBase::plain, {{"GPI", Value("gpi")}});
  return t;
}

// Maps the name in an "enum" fixture to its type. An unknown name throws, so a fixture that names
// a new enumeration fails its test until it is added here.
const EnumType& enum_named(const std::string& name) {
  if (name == "S") return enum_s();
  if (name == "M") return enum_m();
  if (name == "I") return enum_i();
  if (name == "P") return enum_p();
  throw std::runtime_error("no enumeration " + name);
}

// The name must be one the type declares, as the optional index from find_name is dereferenced
// without a check.
Value member(const EnumType& type, std::string_view name) { return EnumMember{&type, *type.find_name(name)}; }

// A JSON null means a time without an offset, which is kept apart from an offset of 0.
std::optional<std::int32_t> offset_of(const json::Value& v) {
  if (v.is_null()) return std::nullopt;
  return static_cast<std::int32_t>(v.as_int());
}

int field(const json::Array& a, std::size_t i) { return static_cast<int>(a.at(i).as_int()); }

// Builds the value a fixture describes (see tools/gen_value_fixtures.py).
Value build(const json::Value& d) {
  // A description is an array whose first element names the kind and whose other elements are its
  // arguments; ["int", "5"] becomes the integer 5. Containers hold further descriptions, so
  // build() calls itself for each element.
  const json::Array& a = d.as_array();
  const std::string& kind = a.at(0).as_string();
  if (kind == "none") return Value();
  if (kind == "bool") return Value(a.at(1).as_bool());
  // Integers travel as decimal text, so a fixture may exceed the range of int64.
  if (kind == "int") return Value(BigInt::from_decimal_digits(a.at(1).as_string()));
  // The 16 hex digits are the bits of the double, which brings across signed zeros and NaNs
  // exactly: "3ff0000000000000" is 1.0.
  if (kind == "float") return Value(std::bit_cast<double>(std::stoull(a.at(1).as_string(), nullptr, 16)));
  if (kind == "str") return Value(a.at(1).as_string());
  if (kind == "bytes") {
    std::string bytes;
    const std::string& hex = a.at(1).as_string();
    // Two hex digits make one byte, so "ff00" gives the bytes 0xFF and 0x00.
    for (std::size_t i = 0; i < hex.size(); i += 2) bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return Value::bytes(bytes);
  }
  if (kind == "list" || kind == "tuple") {
    std::vector<Value> items;
    for (const auto& item : a.at(1).as_array()) items.push_back(build(item));
    return kind == "list" ? Value::list(std::move(items)) : Value::tuple(std::move(items));
  }
  if (kind == "dict" || kind == "mappingproxy") {
    Dict dict;
    // Pairs are set in the order of the fixture, since that order shows in the repr. Of equal keys
    // the first key and the last value stay.
    for (const auto& pair : a.at(1).as_array()) dict.set(build(pair.as_array().at(0)), build(pair.as_array().at(1)));
    return kind == "dict" ? Value::dict(std::move(dict)) : Value::mappingproxy(std::move(dict));
  }
  if (kind == "set" || kind == "frozenset") {
    Set set;
    for (const auto& item : a.at(1).as_array()) set.add(build(item));
    return kind == "set" ? Value::set(std::move(set)) : Value::frozenset(std::move(set));
  }
  if (kind == "date") return Value(core::utils::datetime::make_date(field(a, 1), field(a, 2), field(a, 3)));
  if (kind == "datetime") {
    // Elements 1 to 3 are the date, 4 to 7 the time of day and 8 the offset or null.
    return Value(core::utils::datetime::make_datetime(
        Date{field(a, 1), field(a, 2), field(a, 3)},
        core::utils::datetime::make_time(field(a, 4), field(a, 5), field(a, 6), field(a, 7), offset_of(a.at(8)))));
  }
  if (kind == "time") {
    return Value(core::utils::datetime::make_time(field(a, 1), field(a, 2), field(a, 3), field(a, 4), offset_of(a.at(5))));
  }
  if (kind == "uuid") return Value(core::utils::uuid::parse(a.at(1).as_string()));
  if (kind == "decimal") return Value(Decimal::parse(a.at(1).as_string()));
  if (kind == "enum") return member(enum_named(a.at(1).as_string()), a.at(2).as_string());
  throw std::runtime_error("unknown kind " + kind);
}

// Reads in binary mode so that the live fixture test compares exact bytes. A file that cannot be
// opened reads as an empty string.
std::string read_file(const stdfs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const stdfs::path& fixture_path() {
  static const stdfs::path p = stdfs::path(VXL_SOURCE_DIR) / "tests" / "core" / "utils" / "fixtures" / "value_forms.json";
  return p;
}

// Parsed once and kept, so the pointers and references that tests take into the document stay
// valid.
const json::Value& fixtures() {
  static const json::Value doc = json::parse(read_file(fixture_path()));
  return doc;
}

// "result: <text>" or "<ErrorType>: <message>", as the fixture's outcome reads.
std::string expected_outcome(const json::Value& o) {
  // The error is looked for first; a row without one must have a "result", which is dereferenced
  // unchecked. A recorded false reads "result: False" and a recorded 3 reads "result: 3".
  if (const json::Value* e = o.find("error")) return e->as_string() + ": " + o.find("message")->as_string();
  const json::Value& r = *o.find("result");
  if (r.is_bool()) return std::string("result: ") + (r.as_bool() ? "True" : "False");
  if (r.is_int()) return "result: " + std::to_string(r.as_int());
  return "result: " + r.as_string();
}

// Runs f and puts its result or its error into the same text form as expected_outcome(), so one
// string comparison covers both. Only core::utils::Error is caught; another exception escapes and
// fails the test.
template <typename F>
std::string outcome_of(F&& f) {
  try {
    using R = decltype(f());
    R r = f();
    // bool is an integral type too, so it has to be tested before the integers; otherwise true
    // would read "result: 1" and not "result: True".
    if constexpr (std::is_same_v<R, bool>) {
      return std::string("result: ") + (r ? "True" : "False");
    } else if constexpr (std::is_integral_v<R>) {
      return "result: " + std::to_string(r);
    } else {
      return "result: " + r;
    }
  } catch (const core::utils::Error& e) {
    return std::string(e.type_name()) + ": " + e.message();
  }
}

// Cuts the description to 200 bytes, which keeps the failure trace of a large fixture readable.
std::string show(const json::Value& d) { return json::dump_one_line(d).substr(0, 200); }

TEST(ValueFixtures, ReprStrAndTypeNamesMatchPython) {
  const auto& forms = fixtures().find("forms")->as_array();
  // Guards against a fixture file that has lost rows, with which the loop below would pass while
  // checking little.
  ASSERT_GT(forms.size(), 140u);
  for (const auto& f : forms) {
    SCOPED_TRACE(show(*f.find("value")));
    const Value v = build(*f.find("value"));
    EXPECT_EQ(outcome_of([&] { return repr(v); }), expected_outcome(*f.find("repr")));
    EXPECT_EQ(outcome_of([&] { return str(v); }), expected_outcome(*f.find("str")));
    EXPECT_EQ(v.type_name(), f.find("type")->as_string());
    if (f.find("hashable")->as_bool()) {
      EXPECT_NO_THROW(hash(v));
    } else {
      EXPECT_EQ(outcome_of([&] { return hash(v); }), "TypeError: " + f.find("message")->as_string());
    }
  }
}

TEST(ValueFixtures, EqualityAndHashesMatchPython) {
  for (const auto& row : fixtures().find("equality")->as_array()) {
    SCOPED_TRACE(show(*row.find("a")) + " == " + show(*row.find("b")));
    const Value a = build(*row.find("a"));
    const Value b = build(*row.find("b"));
    EXPECT_EQ(a == b, row.find("eq")->as_bool());
    // The fixture records a == b and b == a separately, so each direction is checked against its
    // own entry.
    EXPECT_EQ(b == a, row.find("reverse_eq")->as_bool());
    EXPECT_EQ(a != b, !row.find("eq")->as_bool());
    const json::Value& hash_equal = *row.find("hash_equal");
    // A null here means there are no hashes to compare for this pair, and hash() is not called on
    // it.
    if (hash_equal.is_null()) continue;
    // Equal values hash alike; unequal ones may collide, as in Python.
    if (row.find("eq")->as_bool()) {
      EXPECT_EQ(hash(a), hash(b));
    }
  }
}

TEST(ValueFixtures, OrderMatchesPython) {
  for (const auto& row : fixtures().find("less")->as_array()) {
    SCOPED_TRACE(show(*row.find("a")) + " < " + show(*row.find("b")));
    const Value a = build(*row.find("a"));
    const Value b = build(*row.find("b"));
    // The row itself carries "result" or "error" beside "a" and "b", so it serves as its own
    // outcome.
    EXPECT_EQ(outcome_of([&] { return less(a, b); }), expected_outcome(row));
  }
}

// Wraps an empty container depth times, so depth 2 of "list" gives [[[]]], three lists in all. A
// kind other than "list" and "tuple" gives dicts, each holding the next under the key "k".
Value nest(const std::string& kind, int depth) {
  Value v = kind == "list" ? Value::list({}) : kind == "tuple" ? Value::tuple({}) : Value::dict({});
  for (int i = 0; i < depth; ++i) {
    if (kind == "list") {
      v = Value::list({v});
    } else if (kind == "tuple") {
      v = Value::tuple({v});
    } else {
      Dict d;
      d.set("k", v);
      v = Value::dict(std::move(d));
    }
  }
  return v;
}

TEST(ValueFixtures, DeepNestingRaisesAsPythonDoes) {
  for (const auto& row : fixtures().find("deep")->as_array()) {
    const std::string kind = row.find("kind")->as_string();
    const int depth = static_cast<int>(row.find("depth")->as_int());
    SCOPED_TRACE(kind + " " + std::to_string(depth));
    const Value a = nest(kind, depth);
    const Value b = nest(kind, depth);
    // Only the length of the text is compared. Three wraps of a list give 4 pairs of brackets, so
    // 8. The cast picks the integer branch of outcome_of().
    EXPECT_EQ(outcome_of([&] { return static_cast<std::int64_t>(repr(a).size()); }),
              expected_outcome(*row.find("repr")));
    EXPECT_EQ(outcome_of([&] { return a == b; }), expected_outcome(*row.find("eq")));
    if (depth > 1000) {
      // Python hashes such a tuple; here it is a typed error, never a crash.
      if (kind == "tuple") {
        EXPECT_THROW(hash(a), core::utils::RecursionError);
      }
      // Dicts are left out because Python defines no order for them, so less() has no walk to
      // bound.
      if (kind != "dict") {
        EXPECT_THROW(less(a, b), core::utils::RecursionError);
      }
      EXPECT_THROW(str(a), core::utils::RecursionError);
    }
  }
}

// Every walk of the value model over a value 100,000 levels deep ends with
// Python's RecursionError, never with the stack, frozen sets included.
TEST(ValueDeep, EveryWalkOfAVeryDeepValueIsBounded) {
  for (const char* kind : {"list", "tuple", "dict", "frozenset"}) {
    SCOPED_TRACE(kind);
    auto make = [&] {
      // nest() would build dicts for "frozenset", so frozen sets are wrapped here instead.
      if (std::string(kind) != "frozenset") return nest(kind, 100000);
      Value v = Value::frozenset({});
      for (int i = 0; i < 100000; ++i) v = Value::frozenset({v});
      return v;
    };
    const Value a = make();
    // Built separately from a on purpose: containers take an element that is the same object as
    // equal without looking inside, so comparing a with itself would not go deep.
    const Value b = make();
    EXPECT_THROW(repr(a), core::utils::RecursionError);
    EXPECT_THROW(str(a), core::utils::RecursionError);
    EXPECT_THROW((void)(a == b), core::utils::RecursionError);
    // A frozen set's hash is kept as it is made, and one set is a proper
    // subset of another of its size only by walking none of it.
    if (std::string(kind) == "tuple") {
      EXPECT_THROW(hash(a), core::utils::RecursionError);
    }
    if (std::string(kind) == "list" || std::string(kind) == "tuple") {
      EXPECT_THROW(less(a, b), core::utils::RecursionError);
    }
    if (std::string(kind) == "frozenset") {
      EXPECT_NO_THROW(hash(a));
      EXPECT_FALSE(less(a, b));
    }
  }
}

TEST(ValueDeep, DestroyingDeepAndSharedValuesIsSafe) {
  for (const char* kind : {"list", "tuple", "dict"}) {
    Value shared = nest(kind, 200000);
    Value outer = Value::list({shared, shared});
    // The outer list still refers to the deep value twice, so this line only drops one holder. The
    // assignment to outer drops the last ones, and all 200,000 levels go then.
    shared = Value();
    outer = Value();
  }
  Value v = Value::frozenset({});
  for (int i = 0; i < 100000; ++i) v = Value::frozenset({v});
  // Reaching this line is the check, since a destructor that recursed once per level would exhaust
  // the stack. The last frozen set goes after it, at the end of the scope.
  SUCCEED();
}

// Taking a wide value apart leaves what another value still holds intact,
// at any level.
TEST(ValueDeep, DestroyingAWideValueKeepsWhatOthersHold) {
  const Value kept_row = Value::dict({{Value("id"), Value(7)}, {Value("tags"), Value::list({Value("a"), Value("b")})}});
  const Value kept_inner = Value::list({Value::tuple({Value(1), Value("x")})});
  // The texts are taken before the wide value exists, so a change made while it is taken apart
  // shows up in the comparison at the end.
  const std::string row_repr = repr(kept_row), inner_repr = repr(kept_inner);
  {
    std::vector<Value> rows;
    for (int i = 0; i < 50000; ++i) {
      // kept_row goes in at 50 places, and kept_inner below at 65, one level deeper inside a dict.
      // The wide value thus shares parts at its top level and beneath it.
      if (i % 1000 == 0) rows.push_back(kept_row);
      rows.push_back(Value::dict({{Value("i"), Value(i)}, {Value("inner"), i % 777 == 0 ? kept_inner : Value::list({Value(i)})}}));
    }
    // Destroyed at the closing brace, before the comparisons that follow.
    Value wide = Value::list(std::move(rows));
  }
  EXPECT_EQ(repr(kept_row), row_repr);
  EXPECT_EQ(repr(kept_inner), inner_repr);
}

// The committed fixtures are what the Python 3.11 of this machine prints now.
TEST(ValueLive, FixturesAgreeWithPython311) {
  const auto& python = vxl_test::find_python311();
  // Without a usable Python 3.11 the test is skipped with the reason and does not fail.
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  const stdfs::path out = stdfs::temp_directory_path() / ("vxl-value-forms-" + std::to_string(std::rand()) + ".json");
  const stdfs::path generator = stdfs::path(VXL_SOURCE_DIR) / "tools" / "gen_value_fixtures.py";
  // The script receives the generator as argv[1] and the output path as argv[2]. With check=True a
  // failing generator raises in the script and does not pass unnoticed.
  vxl_test::run_python311(
      "import subprocess, sys\n"
      "subprocess.run([sys.executable, sys.argv[1], sys.argv[2]], check=True)\n",
      {generator.string(), out.string()});
  const std::string fresh = read_file(out);
  stdfs::remove(out);
  // The comparison is byte for byte, so a difference in layout alone also fails. The message gives
  // the command recorded in the fixtures for regenerating them.
  EXPECT_EQ(fresh, read_file(fixture_path())) << "run " << fixtures().find("command")->as_string();
}

TEST(ValueThreads, ManyThreadsReadCopyHashAndDropOneValue) {
  std::vector<Value> rows;
  for (int i = 0; i < 200; ++i) rows.push_back(Value::tuple({i, "row " + std::to_string(i), Value::frozenset({i, 1.5})}));
  auto shared = std::make_unique<Value>(Value::list(std::move(rows)));
  const std::string expected = repr(*shared);
  std::size_t expected_hash = 0;
  // Hashes a tuple rebuilt from each row, not the row itself, so the shared rows have no cached
  // hash yet when the threads start and race to fill it.
  for (const Value& row : shared->as_sequence()) expected_hash ^= hash(Value::tuple(row.as_sequence()));
  // Each thread starts from its own copy; the original goes before they end.
  std::vector<Value> copies(4, *shared);
  shared.reset();
  std::vector<int> agreed(4, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value because the loop goes on changing it. Each thread uses only its own
    // elements of copies and agreed and just reads the expected values, so the test needs no lock.
    threads.emplace_back([&, t] {
      Value mine = std::move(copies[t]);
      for (int round = 0; round < 50; ++round) {
        const Value copy = mine;
        std::size_t h = 0;
        for (const Value& row : copy.as_sequence()) h ^= hash(row);  // hashes cached by whichever thread is first
        // Threads count their matches and the main thread asserts on the counts after joining, so
        // each must reach 50.
        if (repr(copy) == expected && h == expected_hash) ++agreed[t];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int a : agreed) EXPECT_EQ(a, 50);
}

// --- kinds and accessors -----------------------------------------------------

TEST(ValueKinds, AccessorsRefuseOtherKinds) {
  const Value text("abc");
  EXPECT_EQ(text.as_text(), "abc");
  EXPECT_THROW(text.as_int(), core::utils::TypeError);
  EXPECT_THROW(text.as_bytes(), core::utils::TypeError);
  // In Python a bool is an int, but the accessors keep the two apart in both directions.
  EXPECT_THROW(Value(true).as_int(), core::utils::TypeError);
  EXPECT_THROW(Value(1).as_bool(), core::utils::TypeError);
  EXPECT_THROW(Value(1).as_float(), core::utils::TypeError);
  EXPECT_THROW(Value::list({}).as_dict(), core::utils::TypeError);
  EXPECT_THROW(Value().as_enum(), core::utils::TypeError);
  try {
    Value(1.5).as_text();
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_STREQ(e.what(), "expected str, got float");
  }
  EXPECT_EQ(Value::tuple({1, 2}).as_sequence().size(), 2u);
  EXPECT_EQ(Value::mappingproxy({{"a", 1}}).as_dict().size(), 1u);
  EXPECT_TRUE(Value::frozenset({1}).is_set());
}

TEST(ValueKinds, IntegersStayInlineUntilTheyOutgrowInt64) {
  EXPECT_FALSE(Value(BigInt(-5)).is_big_int());
  EXPECT_EQ(Value(BigInt(-5)).as_int(), -5);
  // 2**63 - 1 is the largest int64 and stays inline even when it arrives unsigned; 2**64 - 1 below
  // does not fit and becomes a big integer.
  EXPECT_FALSE(Value(std::uint64_t{9223372036854775807u}).is_big_int());
  const Value big(std::uint64_t{18446744073709551615u});
  EXPECT_TRUE(big.is_big_int());
  EXPECT_EQ(repr(big), "18446744073709551615");
  EXPECT_THROW(big.as_int(), core::utils::OverflowError);
  EXPECT_EQ(big.as_big_int().to_string(), "18446744073709551615");
  EXPECT_EQ(Value(7).as_big_int().to_string(), "7");
  EXPECT_EQ(big, Value(BigInt::from_decimal_digits("18446744073709551615")));
  // 2**63 is one past int64 and exact as a double, so the big integer and the float must be equal
  // and also hash alike, or a dict would hold both as keys.
  EXPECT_EQ(Value(std::uint64_t{1} << 63), Value(9223372036854775808.0));
  EXPECT_EQ(hash(Value(std::uint64_t{1} << 63)), hash(Value(9223372036854775808.0)));
}

TEST(ValueKinds, TenThousandDigitIntegers) {
  const std::string digits = "9" + std::string(9999, '7');
  const Value big(BigInt::from_decimal_digits(digits));
  // Python refuses by default to turn integers of more than 4300 digits into text, and repr and
  // str do the same here, also inside a list. Equality, hashing and order must still work, as they
  // need no decimal text.
  EXPECT_THROW(repr(big), core::utils::ValueError);
  EXPECT_THROW(str(Value::list({big})), core::utils::ValueError);
  EXPECT_EQ(big, Value(BigInt::from_decimal_digits(digits)));
  EXPECT_EQ(hash(big), hash(Value(BigInt::from_decimal_digits(digits))));
  // The integer is far above the largest double, so it cannot be compared by converting it to one.
  EXPECT_TRUE(less(Value(1e300), big));
  EXPECT_FALSE(big == Value(1e308));
}

TEST(ValueKinds, TextReprOfBadText) {
  // Undecodable bytes read as U+DC80..U+DCFF, as Python's surrogateescape gives them.
  EXPECT_EQ(repr(Value(std::string("a\xFF" "b"))), "'a\\udcffb'");
  EXPECT_EQ(repr(Value(std::string("\xC3"))), "'\\udcc3'");
  // These bytes encode the lone surrogate U+D800 and are shown as that one code point. The four
  // bytes on the next line would be U+110000, past the end of Unicode, so each byte is escaped by
  // itself.
  EXPECT_EQ(repr(Value(std::string("\xED\xA0\x80"))), "'\\ud800'");
  EXPECT_EQ(repr(Value(std::string("\xF4\x90\x80\x80"))), "'\\udcf4\\udc90\\udc80\\udc80'");
  // The length is passed because a string built from the literal alone would stop at the zero byte
  // and be empty.
  EXPECT_EQ(repr(Value(std::string("\0", 1))), "'\\x00'");
  EXPECT_EQ(str(Value(std::string("a\xFF"))), std::string("a\xFF"));
  EXPECT_EQ(repr(Value::bytes("\xFF")), "b'\\xff'");
}

TEST(ValueKinds, ContainersCompareTheSameElementAsEqualEvenWhenNaN) {
  const Value nan(Decimal::parse("NaN"));
  EXPECT_FALSE(nan == nan);  // x == x is False for a NaN
  EXPECT_TRUE(Value::list({nan}) == Value::list({nan}));  // [x] == [x] is True: the same object
  EXPECT_FALSE(Value::list({nan}) == Value::list({Value(Decimal::parse("NaN"))}));
  Dict d;
  d.set(nan, 1);
  // The same NaN object is found although it does not equal itself; a second NaN on the next line
  // is a different key.
  EXPECT_EQ(d.find(nan)->as_int(), 1);
  EXPECT_EQ(d.find(Value(Decimal::parse("NaN"))), nullptr);
  EXPECT_THROW(less(nan, Value(1)), core::utils::decimal::InvalidOperation);
}

// --- dicts and sets ------------------------------------------------------------

TEST(ValueDict, EqualKeysKeepTheFirstKeyAndTheLastValue) {
  // 1, True and 1.0 are equal and hash alike, so they make one entry: the key stays the int 1 and
  // the value ends as "c".
  Dict d{{1, "a"}, {true, "b"}, {1.0, "c"}};
  ASSERT_EQ(d.size(), 1u);
  EXPECT_TRUE(d.items()[0].first.is_int());
  EXPECT_EQ(d.find(Value(true))->as_text(), "c");
  EXPECT_EQ(d.find(Value(Decimal::from_int(1))), d.find(Value(1)));
  EXPECT_THROW(d.set(Value::list({}), 1), core::utils::TypeError);
  EXPECT_THROW(d.find(Value::dict({})), core::utils::TypeError);
}

TEST(ValueDict, TextLookupWithoutBuildingAValue) {
  Dict d;
  d.set(member(enum_s(), "shaft"), 1);
  d.set(7, "seven");
  // A plain enumeration member does not equal its value, so this key and the text "gpi" are two
  // entries. The str_enum member above does equal its text and is found by "shaft".
  d.set(member(enum_p(), "GPI"), 2);
  d.set("gpi", 3);
  EXPECT_EQ(d.find(std::string_view("shaft"))->as_int(), 1);
  EXPECT_EQ(d.find(std::string_view("gpi"))->as_int(), 3);
  EXPECT_EQ(d.find(std::string_view("7")), nullptr);
  EXPECT_EQ(d.find(Value(7))->as_text(), "seven");
  EXPECT_EQ(d.find(Value(7.0))->as_text(), "seven");
  EXPECT_EQ(d.find(Value("shaft"))->as_int(), 1);
}

TEST(ValueDict, ManyKeysInOrderWithErase) {
  Dict d;
  for (int i = 0; i < 5000; ++i) d.set(std::to_string(i), i);
  for (int i = 0; i < 5000; i += 2) d.set(i, -i);  // int keys are other keys than texts
  // 5000 texts and 2500 even integers.
  ASSERT_EQ(d.size(), 7500u);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_NE(d.find(std::string_view(std::to_string(i))), nullptr);
    ASSERT_EQ(d.find(std::to_string(i))->as_int(), i);
  }
  EXPECT_TRUE(d.erase("17"));
  EXPECT_FALSE(d.erase("17"));
  EXPECT_EQ(d.find(std::string_view("17")), nullptr);
  EXPECT_EQ(d.find(std::string_view("18"))->as_int(), 18);
  // The texts went in first, so position 17 held "17". After the erase the later entries move down
  // by one, and lookups must follow them.
  EXPECT_EQ(d.items()[17].first.as_text(), "18");
  EXPECT_EQ(d.size(), 7499u);
  const Dict copy = d;
  d.set("new", 1);
  EXPECT_EQ(copy.size(), 7499u);
  EXPECT_EQ(copy.find(std::string_view("new")), nullptr);
  Dict moved = std::move(d);
  EXPECT_EQ(moved.size(), 7500u);
}

TEST(ValueSet, InsertionOrderAndCrossKindEquality) {
  Set s{3, 1, 2, 1.0, true};
  EXPECT_EQ(s.size(), 3u);
  EXPECT_EQ(repr(Value::set(s)), "{3, 1, 2}");
  EXPECT_TRUE(s.contains(Value(2.0)));
  // The member b has the value 2, which the set already holds, so nothing is added.
  EXPECT_FALSE(s.add(member(enum_i(), "b")));
  EXPECT_THROW(s.add(Value::set({})), core::utils::TypeError);
  // The hash depends neither on the order of the elements nor on which numeric kind each one has.
  EXPECT_EQ(hash(Value::frozenset({1, 2, 3})), hash(Value::frozenset({3.0, 2, true})));
}

// --- enumerations and records -------------------------------------------------------

TEST(ValueEnum, LookupsAndTextForms) {
  // find_value gives the position of the member in its type: 2.0 equals the value of b at position
  // 1, and True equals the value of a at position 0.
  EXPECT_EQ(enum_i().find_value(Value(2.0)), 1u);
  EXPECT_EQ(enum_i().find_value(Value(true)), 0u);
  EXPECT_EQ(enum_p().find_value(Value("gpi")), 0u);
  // A member is accepted as well as its value, but its name is not a value.
  EXPECT_EQ(enum_p().find_value(member(enum_p(), "GPI")), 0u);
  EXPECT_EQ(enum_p().find_value(Value("GPI")), std::nullopt);
  EXPECT_EQ(enum_p().find_name("gpi"), std::nullopt);
  EXPECT_EQ(str(member(enum_s(), "shaft")), "shaft");
  // A str_enum member prints its value, a class that merely mixes in str prints "M.shaft", and an
  // int_enum member prints its number.
  EXPECT_EQ(str(member(enum_m(), "shaft")), "M.shaft");
  EXPECT_EQ(str(member(enum_i(), "b")), "2");
  EXPECT_EQ(member(enum_s(), "shaft").type_name(), "S");
}

// Overrides just the type name and the list of fields; the default repr, equality and attribute
// lookup tested below work from these.
struct Point : Object {
  int x = 0;
  std::string label;
  std::string type_name() const override { return "Point"; }
  std::vector<std::pair<std::string, Value>> field_items() const override { return {{"x", x}, {"label", label}}; }
};

TEST(ValueObject, DefaultFormsAndEquality) {
  auto p = std::make_shared<Point>();
  p->x = 3;
  p->label = "it's";
  // A copy with equal fields at another address, so the equality below cannot rest on identity.
  auto q = std::make_shared<Point>(*p);
  const Value a{std::shared_ptr<const Object>(p)};
  const Value b{std::shared_ptr<const Object>(q)};
  // The label contains an apostrophe, so the repr switches to double quotes as Python's does.
  EXPECT_EQ(repr(a), "Point(x=3, label=\"it's\")");
  EXPECT_EQ(str(Value::list({a})), "[Point(x=3, label=\"it's\")]");
  EXPECT_EQ(a.type_name(), "Point");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.as_object().get_attribute("x")->as_int(), 3);
  EXPECT_FALSE(a.as_object().get_attribute("y"));
  EXPECT_THROW(hash(a), core::utils::TypeError);
  EXPECT_THROW(a.as_object().dump({}), core::utils::TypeError);
  EXPECT_TRUE(Value(std::shared_ptr<const Object>()).is_none());
}

}  // namespace
