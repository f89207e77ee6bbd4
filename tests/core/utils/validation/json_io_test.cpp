// read_json against the answers of pydantic_core's JSON reader, recorded in
// fixtures/json_io_cases.json by tools/gen_json_io_fixtures.py.
#include "core/utils/validation/json_io.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "core/platform/fs.hpp"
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
