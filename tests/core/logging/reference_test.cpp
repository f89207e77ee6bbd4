// Redaction, event lines and the value tools against a Python 3.11 model,
// recorded in fixtures/reference_cases.json by tools/gen_logging_fixtures.py.
#include <gtest/gtest.h>

#include "core/logging/logger.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/file_tools.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/tools.hpp"
#include "support/python311.hpp"

namespace logger = core::logging::logger;
namespace tools = core::utils::tools;
namespace value = core::utils::value;
using value::Value;

namespace {

// Built from the source tree root, so the tests find the fixture whatever folder they are started
// from.
std::string fixture_path() {
  return std::string(VXL_SOURCE_DIR) + "/tests/core/logging/fixtures/reference_cases.json";
}

// The document is parsed on the first call and then kept until the program ends. The references
// that section() and text() hand out point into it, which is why the tests can hold them without
// copying.
const value::Dict& fixture() {
  static const Value doc = core::utils::pyjson::loads(core::platform::fs::read_file(fixture_path()));
  return doc.as_dict();
}

// The name must be a section of the fixture that holds an array, since the result of find is
// dereferenced directly. text() has the same precondition for its key.
const std::vector<Value>& section(std::string_view name) { return fixture().find(name)->as_sequence(); }

const std::string& text(const value::Dict& d, std::string_view key) { return d.find(key)->as_text(); }

// An input given as itself or as {"repeat": c, "count": n}.
std::string input(const Value& v) {
  // The repeated form keeps long inputs short in the fixture: {"repeat": "1", "count": 3} gives
  // "111". Just the first byte of "repeat" is used, so it has to be a one-byte character.
  if (v.is_text()) return v.as_text();
  return std::string(static_cast<std::size_t>(v.as_dict().find("count")->as_int()),
                     v.as_dict().find("repeat")->as_text()[0]);
}

// A result as the model describes it: repr and type name, or the decimal
// digits of an int.
void expect_described(const Value& got, const value::Dict& c) {
  EXPECT_EQ(got.type_name(), text(c, "type"));
  // A case with an "int" key is compared through the big integer's decimal digits and its repr is
  // not looked at. Other cases must carry "repr".
  if (const Value* digits = c.find("int")) {
    EXPECT_EQ(got.as_big_int().to_string(), digits->as_text());
  } else {
    EXPECT_EQ(value::repr(got), text(c, "repr"));
  }
}

template <class F>
void expect_error(const value::Dict& c, F&& call) {
  // The call has to throw, and both the Python type name and the message must match the case. An
  // exception that is not a core::utils::Error is not caught here and fails the whole test through
  // GoogleTest.
  try {
    call();
    ADD_FAILURE() << "no error, expected " << text(c, "message");
  } catch (const core::utils::Error& e) {
    EXPECT_EQ(e.type_name(), text(c, "error"));
    EXPECT_EQ(e.message(), text(c, "message"));
  }
}

}  // namespace

TEST(PythonReference, Redaction) {
  for (const Value& item : section("sanitize_text")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(value::repr(*c.find("in")));
    EXPECT_EQ(logger::sanitize_text(text(c, "in")), text(c, "out"));
  }
  for (const Value& item : section("secret_keys")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(value::repr(*c.find("key")));
    const value::Dict out = logger::sanitize_mapping(value::Dict{{text(c, "key"), "v"}});
    // Both sides are booleans, so a key the model leaves alone fails if it is redacted, just as a
    // secret key fails if it is not. The mapping has one entry, so items()[0] is the key under
    // test.
    EXPECT_EQ(out.items()[0].second == Value("***REDACTED***"), c.find("redacted")->as_bool());
  }
}

TEST(PythonReference, EventLines) {
  for (const Value& item : section("format_event")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(text(c, "context_repr"));
    // The context is stored as JSON text inside the fixture, so it is parsed a second time here,
    // and it must be an object for as_dict().
    const Value context = core::utils::pyjson::loads(text(c, "context"));
    EXPECT_EQ(logger::format_event(text(c, "event"), context.as_dict()), text(c, "out"));
  }
}

TEST(PythonReference, ValueTools) {
  for (const Value& item : section("auto_cast")) {
    const auto& c = item.as_dict();
    const std::string in = input(*c.find("in"));
    // Repeated inputs can be very long, so the trace shows at most their first 60 bytes.
    SCOPED_TRACE(in.size() > 60 ? in.substr(0, 60) + "..." : in);
    expect_described(tools::auto_cast(Value(in)), c);
  }
  for (const Value& item : section("to_time")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(text(c, "in"));
    // An "error" key marks an input that to_time must reject; without it the case describes the
    // returned value.
    if (c.find("error")) {
      expect_error(c, [&] { tools::to_time(Value(text(c, "in"))); });
    } else {
      expect_described(Value(tools::to_time(Value(text(c, "in")))), c);
    }
  }
  for (const Value& item : section("string_normalize")) {
    const auto& c = item.as_dict();
    const Value& in = *c.find("in");
    // A null input in the fixture stands for Python's None and becomes nullopt, which keeps it
    // apart from an empty string. The view points into the fixture, so it stays valid during the
    // call.
    EXPECT_EQ(tools::string_normalize(in.is_none() ? std::nullopt : std::optional<std::string_view>(in.as_text())),
              text(c, "out"));
  }
  for (const Value& item : section("pretty_name")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(text(c, "in"));
    EXPECT_EQ(tools::pretty_name(text(c, "in")), text(c, "out"));
  }
  for (const Value& item : section("fnmatch")) {
    const auto& c = item.as_dict();
    SCOPED_TRACE(text(c, "name") + " ~ " + text(c, "pattern"));
    EXPECT_EQ(core::utils::file_tools::fnmatch_exact(text(c, "name"), text(c, "pattern")), c.find("match")->as_bool());
  }
}

// The committed answers are those of the Python 3.11 at hand.
TEST(PythonReference, FixturesMatchLivePython311) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  const std::string script =
      core::platform::fs::read_file(std::string(VXL_SOURCE_DIR) + "/tools/gen_logging_fixtures.py");
  // The comparison is byte for byte, so a change in layout alone counts as stale. It is wrapped in
  // EXPECT_TRUE because EXPECT_EQ would print both documents in full on a mismatch.
  EXPECT_TRUE(vxl_test::run_python311(script, {"-"}) == core::platform::fs::read_file(fixture_path()))
      << "tests/core/logging/fixtures/reference_cases.json is stale: run " << text(fixture(), "command");
}
