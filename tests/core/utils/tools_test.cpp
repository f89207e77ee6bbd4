#include "core/utils/tools.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/utils/errors.hpp"

namespace tools = core::utils::tools;
namespace value = core::utils::value;
using value::Dict;
using value::Kind;
using value::Value;

TEST(DeepFreeze, ReadOnlyCopiesToAnyDepth) {
  const Value input = Value::dict(Dict{{"l", Value::list({Value(1), Value::dict(Dict{{"s", Value::set(value::Set{Value(2)})}})})},
                                       {"t", Value::tuple({Value::list({})})},
                                       {"f", Value::frozenset(value::Set{Value(3)})},
                                       {"p", Value::mappingproxy(Dict{{"k", Value::list({})}})},
                                       {"x", "text"}});
  const Value frozen = tools::deep_freeze(input);
  ASSERT_EQ(frozen.kind(), Kind::mappingproxy);
  const Dict& d = frozen.as_dict();
  EXPECT_EQ(d.find("l")->kind(), Kind::tuple);
  EXPECT_EQ(d.find("l")->as_sequence()[1].kind(), Kind::mappingproxy);
  EXPECT_EQ(d.find("l")->as_sequence()[1].as_dict().find("s")->kind(), Kind::frozenset);
  EXPECT_EQ(d.find("t")->as_sequence()[0].kind(), Kind::tuple);
  EXPECT_EQ(d.find("f")->kind(), Kind::frozenset);
  // A mapping view is kept as it is, lists inside it included.
  EXPECT_EQ(d.find("p")->as_dict().find("k")->kind(), Kind::list);
  // Lists became tuples, so the copy equals the input no more (as in Python).
  EXPECT_FALSE(frozen == input);
  EXPECT_EQ(input.kind(), Kind::dict);
  EXPECT_EQ(tools::deep_freeze(Value(5)), Value(5));
  Value deep = Value(1);
  for (int i = 0; i < 1100; ++i) deep = Value::list({deep});
  EXPECT_THROW(tools::deep_freeze(deep), core::utils::RecursionError);
}

TEST(GetNestedDictValue, PathsAndErrors) {
  const Value d = Value::dict(Dict{{"x", Value::dict(Dict{{"y", 5}, {"", "empty"}})}, {"x.y", "whole"}, {"n", 5}});
  EXPECT_EQ(tools::get_nested_dict_value(d, "x.y"), Value(5));
  EXPECT_EQ(tools::get_nested_dict_value(d, std::vector<Value>{Value("x.y")}), Value("whole"));
  EXPECT_EQ(tools::get_nested_dict_value(d, "x."), Value("empty"));
  EXPECT_EQ(tools::get_nested_dict_value(d, std::vector<Value>{}), d);
  EXPECT_EQ(tools::get_nested_dict_value(Value(7), std::vector<Value>{}), Value(7));
  struct Case {
    Value d;
    const char* path;
    const char* message;
  };
  const Case cases[] = {
      {d, "n.y", "Expected dict at y but got int"},
      {d, "x.z", "Key 'z' not found in dictionary"},
      {d, "", "Key '' not found in dictionary"},
      {tools::deep_freeze(d), "x", "Expected dict at x but got mappingproxy"},
      {Value(), "a", "Expected dict at a but got NoneType"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      tools::get_nested_dict_value(c.d, c.path);
      ADD_FAILURE();
    } catch (const core::utils::KeyError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST(ToTime, TimesAndOtherValues) {
  const value::Time t = core::utils::datetime::make_time(7, 5, 9);
  EXPECT_TRUE(core::utils::datetime::equal(tools::to_time(Value(t)), t));
  try {
    tools::to_time(Value(5));
    FAIL();
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "Invalid time value: 5");
  }
  EXPECT_THROW(tools::to_time(Value(core::utils::datetime::make_datetime(core::utils::datetime::make_date(2024, 1, 2), t))),
               core::utils::ValueError);
}

TEST(AutoCast, OtherValuesUnchanged) {
  EXPECT_EQ(tools::auto_cast(Value(5)), Value(5));
  EXPECT_TRUE(tools::auto_cast(Value()).is_none());
  EXPECT_EQ(tools::auto_cast(Value(" x ")).as_text(), " x ");
}

// Step 6's integer has any number of digits: a 10 MiB text of them is read
// exactly, in less than quadratic time, and only printing it meets Python's
// limit, which is told without converting the value.
TEST(AutoCast, AnIntegerOfTenMebibytesOfDigits) {
  const std::size_t n = std::size_t{10} << 20;
  const Value got = tools::auto_cast(Value(" -" + std::string(n, '9') + "\n"));
  ASSERT_TRUE(got.is_big_int());
  // -(10**n - 1) has the bits of 10**n: n * log2(10), rounded down, plus one.
  EXPECT_EQ(got.as_big_int().sign(), -1);
  EXPECT_EQ(got.as_big_int().bit_length(), static_cast<std::size_t>(static_cast<double>(n) * std::log2(10.0)) + 1);
  EXPECT_THROW(value::repr(got), core::utils::ValueError);
  // The split of long texts keeps every digit in its place.
  const std::string digits = "1" + std::string(2500, '0') + "2" + std::string(1500, '0') + "3";
  EXPECT_EQ(value::str(tools::auto_cast(Value("+" + digits))), digits);
}
