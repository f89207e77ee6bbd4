/*
 * Checks the text that signing_string joins from method, path, timestamp, nonce and body, first
 * against outcomes recorded from Python and then against layouts written by hand.
 */
#include "vxl_shared/core/tools/signing_string.hpp"

#include <gtest/gtest.h>

#include "vxl_shared/core/shared_values_fixture.hpp"

namespace {

namespace fx = vxl_test::shared_values;
using vxl_shared::core::tools::signing_string;

TEST(SigningStringFixtures, BytesAndRefusalsMatchPython) {
  const auto& cases = fx::fixtures().find("signing")->as_array();
  ASSERT_GE(cases.size(), 10u);
  for (const auto& c : cases) {
    SCOPED_TRACE(fx::show(c));
    // The body is stored as hex because a JSON string cannot carry arbitrary bytes.
    const std::string body = fx::from_hex(c.find("body")->as_string());
    EXPECT_EQ(fx::outcome_of([&] {
                return fx::to_hex(signing_string(c.find("method")->as_string(), c.find("path")->as_string(),
                                                 c.find("timestamp")->as_string(), c.find("nonce")->as_string(), body));
              }),
              fx::expected_outcome(*c.find("expect")));
  }
}

TEST(SigningString, LayoutOfTheParts) {
  // Five parts are joined by four line feeds, and none follows the body.
  EXPECT_EQ(signing_string("", "", "", "", ""), "\n\n\n\n");
  EXPECT_EQ(signing_string("post", "/Path/é", "t", "n", ""), "POST\n/Path/\xc3\xa9\nt\nn\n");
  EXPECT_EQ(signing_string("POST", "/Path/é", "t", "n", ""), signing_string("post", "/Path/é", "t", "n", ""));
  // Upper-casing can lengthen the method, as ß becomes SS. The body comes last, so its own line
  // feeds cannot shift another part.
  EXPECT_EQ(signing_string("straße", "/", "t", "n", "a\nb\n"), "STRASSE\n/\nt\nn\na\nb\n");
  // Once a path could carry a line feed, these two requests shared one text.
  EXPECT_THROW(signing_string("get", "/a\nX", "Y", "Z", ""), core::utils::ValueError);
  EXPECT_EQ(signing_string("get", "/a", "X", "Y", "Z\n"), "GET\n/a\nX\nY\nZ\n");
}

}  // namespace
