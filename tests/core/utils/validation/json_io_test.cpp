// read_json against the answers of pydantic_core's JSON reader, recorded in
// fixtures/json_io_cases.json by tools/gen_json_io_fixtures.py.
#include "core/utils/validation/json_io.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/platform/fs.hpp"
#include "core/utils/validation/errors.hpp"
#include "support/child_process.hpp"
#include "support/json_fixture.hpp"
#include "support/python311.hpp"

namespace v = core::utils::validation;
namespace value = core::utils::value;
using value::Value;

namespace {

using vxl_test::text_at;

constexpr const char* kFixture = "tests/core/utils/validation/fixtures/json_io_cases.json";

// Read with Python's rules, not with the reader under test.
const value::Dict& fixture() { return vxl_test::json_fixture(kFixture); }

Value read_ok(std::string_view text) {
  std::string error;
  auto v = v::read_json(text, error);
  if (!v) throw std::runtime_error("refused: " + error);
  return *v;
}

}  // namespace

TEST(ValidationJsonRead, AgreesWithPydantic) {
  const auto& cases = fixture().find("reads")->as_sequence();
  ASSERT_GT(cases.size(), 100u);
  for (const Value& item : cases) {
    const auto& c = item.as_dict();
    const std::string& text = text_at(c, "text");
    SCOPED_TRACE(text.size() > 80 ? text.substr(0, 80) + "..." : text);
    std::string error;
    const auto got = v::read_json(text, error);
    if (const Value* want = c.find("error")) {
      EXPECT_FALSE(got) << "read, expected " << want->as_text();
      EXPECT_EQ(error, want->as_text());
      continue;
    }
    if (!got) {
      ADD_FAILURE() << "refused: " << error;
      continue;
    }
    EXPECT_EQ(value::repr(*got), text_at(c, "repr"));
    EXPECT_EQ(got->type_name(), text_at(c, "type"));
  }
}

// Texts that are not UTF-8 are refused at the offset pydantic_core names.
TEST(ValidationJsonRead, BytesThatAreNotUtf8AgreeWithPydantic) {
  const auto& cases = fixture().find("byte_reads")->as_sequence();
  ASSERT_GT(cases.size(), 20u);
  for (const Value& item : cases) {
    const auto& c = item.as_dict();
    const std::string& hex = text_at(c, "hex");
    SCOPED_TRACE(hex);
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    std::string error;
    EXPECT_FALSE(v::read_json(text, error));
    EXPECT_EQ(error, text_at(c, "error"));
  }
}

TEST(ValidationJsonRead, ValuesBeyondTheirText) {
  // A pair of surrogate escapes is one code point.
  EXPECT_EQ(read_ok("\"\\ud83d\\ude00\"").as_text(), "\xF0\x9F\x98\x80");
  // Big integers are exact up to 4300 characters, the sign included.
  const std::string big(4299, '7');
  EXPECT_EQ(read_ok("-" + big).as_big_int().to_string(), "-" + big);
  // Deep nesting is refused before it costs stack.
  std::string error;
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(v::read_json(deep, error));
  EXPECT_EQ(error, "recursion limit exceeded at line 1 column 202");
}

// Values built 100,000 levels deep are refused by the writer and by JSON
// mode as pydantic refuses them from 256 levels, never by the stack.
TEST(ValidationJsonWrite, VeryDeepValuesAreRefused) {
  for (const std::string kind : {"list", "tuple", "set", "dict"}) {
    SCOPED_TRACE(kind);
    Value v = Value::tuple({});
    for (int i = 0; i < 100000; ++i) {
      if (kind == "list") v = Value::list({v});
      else if (kind == "tuple") v = Value::tuple({v});
      else if (kind == "set") v = Value::frozenset({v});
      else v = Value::dict({{Value("k"), v}});
    }
    try {
      v::write_json(v);
      ADD_FAILURE() << "written";
    } catch (const v::PydanticSerializationError& e) {
      EXPECT_EQ(e.message(), "Error serializing to JSON: ValueError: Circular reference detected (depth exceeded)");
    }
    try {
      v::to_json_mode(v);
      ADD_FAILURE() << "dumped";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), "Circular reference detected (depth exceeded)");
    }
  }
}

// A key's depth is not counted: nested tuples are joined, as pydantic joins
// them, past the depth at which values are refused.
TEST(ValidationJsonWrite, DeepTupleKeysAreJoined) {
  Value key = Value::tuple({Value(1)});
  for (int i = 0; i < 300; ++i) key = Value::tuple({key, Value("a")});
  const std::string text = v::write_json(Value::dict({{key, Value(1)}}));
  EXPECT_EQ(text.substr(0, 6), "{\"1,a,");
  EXPECT_EQ(text.size(), 2 + 1 + 300 * 2 + 3 + 1u);
  EXPECT_EQ(v::to_json_mode(Value::dict({{key, Value(1)}})).as_dict().items()[0].first.as_text().size(), 601u);
}

// The committed answers are those of the pydantic_core at hand.
TEST(ValidationJsonRead, FixturesMatchLivePydanticCore) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  const auto probe = vxl_test::run_process(python.program, {"-c", "import pydantic_core; print(pydantic_core.__version__)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic_core is not installed for " << python.program;
  std::string version = probe.out;
  while (!version.empty() && (version.back() == '\n' || version.back() == '\r')) version.pop_back();
  const std::string& recorded = text_at(fixture(), "pydantic_core");
  if (version != recorded) GTEST_SKIP() << "pydantic_core is " << version << ", the fixtures are of " << recorded;
  const auto r = vxl_test::run_process(python.program, {vxl_test::source_path("tools/gen_json_io_fixtures.py"), "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  EXPECT_TRUE(r.out == core::platform::fs::read_file(vxl_test::source_path(kFixture)))
      << kFixture << " is stale: run " << text_at(fixture(), "command");
}
