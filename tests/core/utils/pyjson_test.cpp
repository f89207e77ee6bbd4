// json.loads and json.dumps against the answers of Python 3.11, recorded in
// fixtures/pyjson_cases.json by tools/gen_pyjson_fixtures.py.
#include "core/utils/pyjson.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/platform/fs.hpp"
#include "core/utils/decimal.hpp"
#include "support/child_process.hpp"
#include "support/json_fixture.hpp"
#include "support/python311.hpp"

namespace pyjson = core::utils::pyjson;
namespace value = core::utils::value;
using value::Value;

namespace {

using vxl_test::text_at;

// Relative to the source tree; the live comparison below resolves it with source_path.
constexpr const char* kFixture = "tests/core/utils/fixtures/pyjson_cases.json";

const value::Dict& fixture() { return vxl_test::json_fixture(kFixture); }

// Runs one recorded writing: its text, or its error's type and message.
void check_dump(const value::Dict& c, const Value& input, const pyjson::DumpOptions& options) {
  // A recorded case holds either an error with its message or the written text, so its presence
  // decides which check applies.
  if (const Value* error = c.find("error")) {
    try {
      pyjson::dumps(input, options);
      ADD_FAILURE() << "no error";
    } catch (const core::utils::Error& e) {
      // The handler takes the common base class, so an error of the wrong kind is reported as a
      // mismatch of names instead of escaping the test.
      EXPECT_EQ(e.type_name(), error->as_text());
      EXPECT_EQ(e.message(), text_at(c, "message"));
    }
    return;
  }
  EXPECT_EQ(pyjson::dumps(input, options), text_at(c, "out"));
}

// Runs one recorded reading.
void check_load(const value::Dict& c) {
  const std::string& text = text_at(c, "text");
  // Long texts are cut to 80 bytes so that a failure message stays readable.
  SCOPED_TRACE(text.size() > 80 ? text.substr(0, 80) + "..." : text);
  if (const Value* error = c.find("error")) {
    try {
      pyjson::loads(text);
      ADD_FAILURE() << "no error, expected " << error->as_text();
    } catch (const core::utils::Error& e) {
      EXPECT_EQ(e.type_name(), error->as_text());
      EXPECT_EQ(e.message(), text_at(c, "message"));
    }
    return;
  }
  const Value v = pyjson::loads(text);
  // repr and the type name stand in for comparing with a live Python object: repr tells 1 from
  // 1.0, and the type is checked by name as well.
  EXPECT_EQ(value::repr(v), text_at(c, "repr"));
  EXPECT_EQ(v.type_name(), text_at(c, "type"));
}

}  // namespace

TEST(PyJsonLoads, AgreesWithPython311) {
  const auto& cases = fixture().find("loads")->as_sequence();
  // A fixture that is empty or cut short would let the loop pass without checking much, so a
  // minimum number of cases is required.
  ASSERT_GT(cases.size(), 80u);
  for (const Value& c : cases) check_load(c.as_dict());
}

TEST(PyJsonLoads, ValuesBeyondTheirText) {
  // Lone surrogate escapes are kept as WTF-8.
  EXPECT_EQ(pyjson::loads("\"\\ud800x\"").as_text(), "\xED\xA0\x80x");
  // Big integers are exact up to Python's 4300 digits.
  const std::string big(4300, '7');
  EXPECT_EQ(pyjson::loads(big).as_big_int().to_string(), big);
  EXPECT_EQ(pyjson::loads("-" + big).as_big_int().to_string(), "-" + big);
  // The value is beyond the largest double, about 1.8e308, and becomes infinity as in Python
  // instead of an error.
  EXPECT_TRUE(std::isinf(pyjson::loads("1e400").as_float()));
  // NaN is unequal even to itself, so it cannot be checked with an equality.
  EXPECT_TRUE(std::isnan(pyjson::loads("NaN").as_float()));
  // Deep nesting is refused without exhausting the stack, and the limit is a setting.
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_THROW(pyjson::loads(deep), core::utils::RecursionError);
  // Three arrays are open at once, one more than this limit; the next line allows exactly three.
  EXPECT_THROW(pyjson::loads("[[[]]]", {.max_depth = 2}), core::utils::RecursionError);
  EXPECT_NO_THROW(pyjson::loads("[[[]]]", {.max_depth = 3}));
  try {
    pyjson::loads("{\"a\" 1}");
    FAIL();
  } catch (const pyjson::JSONDecodeError& e) {
    EXPECT_EQ(e.msg(), "Expecting ':' delimiter");
    // pos counts from 0 while lineno and colno count from 1, so the 1 at offset 5 is in column 6.
    EXPECT_EQ(e.pos(), 5u);
    EXPECT_EQ(e.lineno(), 1u);
    EXPECT_EQ(e.colno(), 6u);
  }
}

TEST(PyJsonDumps, AgreesWithPython311) {
  const auto& cases = fixture().find("dumps")->as_sequence();
  ASSERT_GT(cases.size(), 300u);
  for (const Value& item : cases) {
    const auto& c = item.as_dict();
    const auto& o = c.find("options")->as_dict();
    // Options that the case does not record keep their defaults, as arguments left out of a Python
    // call do.
    pyjson::DumpOptions options;
    if (const Value* indent = o.find("indent")) {
      // Like Python's indent, the recorded value is either the indentation text itself or a number
      // of spaces.
      options.indent = indent->is_text() ? indent->as_text() : pyjson::indent_spaces(static_cast<int>(indent->as_int()));
    }
    if (const Value* seps = o.find("separators")) {
      options.separators = {seps->as_sequence()[0].as_text(), seps->as_sequence()[1].as_text()};
    }
    if (const Value* v = o.find("sort_keys")) options.sort_keys = v->as_bool();
    if (const Value* v = o.find("ensure_ascii")) options.ensure_ascii = v->as_bool();
    if (const Value* v = o.find("allow_nan")) options.allow_nan = v->as_bool();
    SCOPED_TRACE(text_at(c, "text") + " " + pyjson::dumps(c.find("options")->is_none() ? Value() : *c.find("options")));
    // The input comes from the reader under test, so a fault in loads can also show up as a
    // failure here.
    const Value input = pyjson::loads(text_at(c, "text"));
    check_dump(c, input, options);
  }
}

namespace {

// The values of the generator's `built` that JSON text cannot give.
Value built(const std::string& name) {
  // A name is a kind, optionally followed by a colon and a number: "int:5" gives the kind "int"
  // and n = 5. Without a colon n is 0.
  const auto colon = name.find(':');
  const std::string kind = name.substr(0, colon);
  const int n = colon == std::string::npos ? 0 : std::stoi(name.substr(colon + 1));
  // An integer of n nines has exactly n digits, which makes the digit limit easy to hit from
  // either side. At least one digit is kept because n may be 0.
  const Value nines(value::BigInt::from_decimal_digits(std::string(static_cast<std::size_t>(std::max(n, 1)), '9')));
  auto one_key = [](Value key) { return Value::dict({{std::move(key), Value(1)}}); };
  if (kind == "int") return nines;
  // The integer is built from digits without a sign, so the negative is made by subtracting from
  // zero.
  if (kind == "negative_int") return Value(value::BigInt(0) - nines.as_big_int());
  if (kind == "int_key") return one_key(nines);
  if (kind == "int_in_list") return Value::list({Value(1), nines});
  if (kind == "decimal_key") return one_key(Value(core::utils::decimal::Decimal::parse("1.5")));
  if (kind == "date_key") return one_key(Value(value::Date{2024, 1, 2}));
  if (kind == "tuple_key") return one_key(Value::tuple({Value(1)}));
  // Kinds not handled above are nested containers. The innermost one is empty and the loop wraps
  // it n - 1 times, so "deep_list:3" gives [[[]]].
  Value v = kind == "deep_list" ? Value::list({}) : Value::dict({});
  for (int i = 1; i < n; ++i) v = kind == "deep_list" ? Value::list({v}) : Value::dict({{Value("k"), v}});
  return v;
}

}  // namespace

// Integers past str()'s limit, keys of no JSON form and deep nesting, each
// worded as Python's one-line (C) or indented (Python) encoder words it.
TEST(PyJsonDumps, BuiltValuesAgreeWithPython311) {
  const auto& cases = fixture().find("built_dumps")->as_sequence();
  ASSERT_GT(cases.size(), 20u);
  for (const Value& item : cases) {
    const auto& c = item.as_dict();
    const std::string& name = text_at(c, "build");
    pyjson::DumpOptions options;
    if (const Value* indent = c.find("options")->as_dict().find("indent"))
      options.indent = pyjson::indent_spaces(static_cast<int>(indent->as_int()));
    SCOPED_TRACE(name + (options.indent ? " indented" : ""));
    const Value input = built(name);
    check_dump(c, input, options);
  }
}

TEST(PyJsonDumps, KeysContainersAndTheDefaultHook) {
  using value::Dict;
  // The number, boolean and None keys become strings spelled as JSON spells them, so true gives
  // "true" and not "True".
  const Value keys = Value::dict(Dict{{2, "i"}, {2.5, "f"}, {true, "t"}, {Value(), "n"}, {"s", "s"}});
  EXPECT_EQ(pyjson::dumps(keys), R"({"2": "i", "2.5": "f", "true": "t", "null": "n", "s": "s"})");
  // Python sorts the original keys: no order between str and int.
  try {
    // The sort asks whether 1 comes before "a", which is why the message names int first.
    pyjson::dumps(Value::dict(Dict{{"a", 1}, {1, 2}}), {.sort_keys = true});
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_EQ(e.message(), "'<' not supported between instances of 'int' and 'str'");
  }
  // The order is numeric with false as 0, so 0, 1.5, 3. Sorted as text, "false" would have come
  // last.
  EXPECT_EQ(pyjson::dumps(Value::dict(Dict{{3, 1}, {1.5, 2}, {false, 3}}), {.sort_keys = true}),
            R"({"false": 3, "1.5": 2, "3": 1})");
  try {
    pyjson::dumps(Value::dict(Dict{{Value::tuple({Value(1)}), 1}}));
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_EQ(e.message(), "keys must be str, int, float, bool or None, not tuple");
  }
  EXPECT_EQ(pyjson::dumps(Value::tuple({Value(1), Value("a")})), R"([1, "a"])");
  try {
    pyjson::dumps(Value::set(value::Set{Value(1)}));
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_EQ(e.message(), "Object of type set is not JSON serializable");
  }
  EXPECT_THROW(pyjson::dumps(Value::mappingproxy(Dict{})), core::utils::TypeError);
  // The hook is asked about a value that has no JSON form, and what it returns is written in its
  // place.
  const auto hook = [](const Value& v) -> Value {
    if (v.is_set()) return Value::list(v.as_set().items());
    throw core::utils::TypeError("unexpected");
  };
  // The set's items come out in the order they were put in, not sorted.
  EXPECT_EQ(pyjson::dumps(Value::list({Value::set(value::Set{Value(2), Value(1)})}), {.default_hook = hook}),
            "[[2, 1]]");
  // A hook that never ends is cut off.
  const auto forever = [](const Value& v) -> Value { return v; };
  // The hook hands back the same set, which again has no JSON form, so only the depth limit ends
  // the exchange.
  EXPECT_THROW(pyjson::dumps(Value::set(value::Set{}), {.default_hook = forever}), core::utils::RecursionError);
}

// The committed answers are those of the Python 3.11 at hand.
TEST(PyJsonFixtures, MatchLivePython311) {
  const auto& python = vxl_test::find_python311();
  // The check needs a local Python 3.11 and is skipped, with the reason, where none is found.
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  // Run in place: it reads its texts from the tools folder.
  const auto r = vxl_test::run_process(python.program, {vxl_test::source_path("tools/gen_pyjson_fixtures.py"), "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // The whole output must match byte for byte. EXPECT_TRUE on the comparison keeps a mismatch from
  // printing both large texts.
  EXPECT_TRUE(r.out == core::platform::fs::read_file(vxl_test::source_path(kFixture)))
      << kFixture << " is stale: run " << text_at(fixture(), "command");
}
