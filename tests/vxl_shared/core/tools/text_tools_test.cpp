/*
 * Checks the text, truth-value, enum-lookup and designation helpers against outcomes recorded from
 * Python. Each fixture test takes its list through cases(), turns the call's result or error into
 * an outcome and compares that with the recorded one. A few direct checks add overloads and error
 * details that the lists do not show.
 */
#include <gtest/gtest.h>

#include "core/utils/errors.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/shared_values_fixture.hpp"
#include "vxl_shared/core/tools/enum_tools.hpp"
#include "vxl_shared/core/tools/string_tools.hpp"
#include "vxl_shared/core/tools/to_bool.hpp"
#include "vxl_shared/core/validation/identity.hpp"

namespace {

namespace value = core::utils::value;
namespace fx = vxl_test::shared_values;
namespace tools = vxl_shared::core::tools;
namespace identity = vxl_shared::core::validation::identity;

// The list must exist under "text", since the lookups are dereferenced untested. The returned
// reference points into the shared fixtures, so nothing is copied.
const fx::json::Array& cases(const char* name) { return fx::fixtures().find("text")->find(name)->as_array(); }

TEST(TextToolFixtures, NormalisedNamesMatchPythonStrip) {
  for (const auto& c : cases("string_normalize")) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    const value::Value v = fx::build(*c.find("value"));
    EXPECT_EQ(fx::outcome_of([&] { return tools::string_tools::string_normalize(v); }),
              fx::expected_outcome(*c.find("expect")));
    // A text value also goes through the string_view overload, which must agree with the Value
    // overload in results and in refusals.
    if (v.is_text()) {
      EXPECT_EQ(fx::outcome_of([&] { return tools::string_tools::string_normalize(std::string_view(v.as_text())); }),
                fx::expected_outcome(*c.find("expect")));
    }
  }
  // A capital sigma at the end of a word lowers to ς and not σ, so lowering character by character
  // without context would fail here.
  EXPECT_EQ(tools::string_tools::string_normalize(std::string_view("ΑΣ")), "ας");
}

TEST(TextToolFixtures, TruthValuesMatchPython) {
  for (const auto& c : cases("to_bool")) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    EXPECT_EQ(fx::outcome_of([&] { return tools::to_bool(fx::build(*c.find("value"))); }),
              fx::expected_outcome(*c.find("expect")));
  }
  // This is the double machine epsilon: not zero, yet it counts as false, so a plain comparison
  // with zero would not do.
  EXPECT_FALSE(tools::to_bool(2.220446049250313e-16));
  EXPECT_TRUE(tools::to_bool(std::string_view("ON")));
}

TEST(TextToolFixtures, EnumerationLookupsMatchPython) {
  const auto& type = vxl_shared::core::enums::component_type_enum();
  for (const auto& c : cases("to_enum")) {
    const std::string& text = c.find("text")->as_string();
    SCOPED_TRACE(text);
    EXPECT_EQ(fx::outcome_of([&] { return tools::enum_tools::to_enum(type, text).name(); }),
              fx::expected_outcome(*c.find("expect")));
  }
  for (const auto& c : cases("to_enum_ci")) {
    const std::string& text = c.find("text")->as_string();
    SCOPED_TRACE(text);
    EXPECT_EQ(fx::outcome_of([&] { return tools::enum_tools::to_enum_ci(type, text).name(); }),
              fx::expected_outcome(*c.find("expect")));
  }
}

// The strict lookup trims "  Shaft  ", then refuses it because of its case, and quotes the trimmed
// text. The case-insensitive one quotes its input with the spaces kept and carries no cause.
TEST(EnumTools, OnlyTheStrictLookupAttachesTheFailedValueLookup) {
  const auto& type = vxl_shared::core::enums::component_type_enum();
  try {
    tools::enum_tools::to_enum(type, "  Shaft  ");
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "Invalid ComponentType: 'Shaft'");
    ASSERT_TRUE(e.cause());
    try {
      // The cause is held as an exception pointer, so it has to be rethrown before its type and
      // message can be read.
      std::rethrow_exception(e.cause());
    } catch (const core::utils::ValueError& cause) {
      EXPECT_EQ(cause.message(), "'Shaft' is not a valid ComponentType");
    }
  }
  try {
    tools::enum_tools::to_enum_ci(type, " Bogus ");
    FAIL() << "accepted";
  } catch (const core::utils::ValueError& e) {
    EXPECT_EQ(e.message(), "Invalid ComponentType: ' Bogus '");
    EXPECT_FALSE(e.cause());
  }
}

TEST(TextToolFixtures, DesignationsMatchPython) {
  for (const auto& c : cases("normalize_fit_size")) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    EXPECT_EQ(fx::outcome_of([&] { return identity::normalize_fit_size(fx::build(*c.find("value"))); }),
              fx::expected_outcome(*c.find("expect")));
  }
  for (const auto& c : cases("normalize_shaft")) {
    SCOPED_TRACE(fx::show(*c.find("value")));
    EXPECT_EQ(fx::outcome_of([&] { return identity::normalize_shaft(fx::build(*c.find("value"))); }),
              fx::expected_outcome(*c.find("expect")));
  }
  EXPECT_EQ(identity::normalize_fit_size(std::optional<std::string_view>(" 8-32 ")), "8-32");
  // An absent size stays absent and does not turn into an empty text.
  EXPECT_EQ(identity::normalize_fit_size(std::optional<std::string_view>()), std::nullopt);
  EXPECT_EQ(identity::normalize_shaft(std::string_view("  Spine 400 ")), "spine 400");
}

}  // namespace
