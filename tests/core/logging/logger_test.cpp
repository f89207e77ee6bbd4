#include "core/logging/logger.hpp"

#include <gtest/gtest.h>

#include <set>

#include "support/log_capture.hpp"

namespace logger = core::logging::logger;
namespace facility = core::logging::facility;

TEST(GetLogger, NamesUnderVxl) {
  EXPECT_EQ(logger::get_logger().name(), "vxl");
  EXPECT_EQ(&logger::get_logger(""), &logger::get_logger());
  EXPECT_EQ(logger::get_logger("core.database.workspace").name(), "vxl.core.database.workspace");
  EXPECT_EQ(logger::get_logger("vxl").name(), "vxl.vxl");
  EXPECT_EQ(logger::get_logger("core.database.workspace").parent(), &logger::get_logger());
  EXPECT_EQ(logger::get_logger().parent(), &facility::root());
  // No level and no handler of its own.
  EXPECT_EQ(logger::get_logger("core.fresh").level(), facility::NOTSET);
  EXPECT_TRUE(logger::get_logger("core.fresh").handlers().empty());

  vxl_test::ScopedLogCapture capture(facility::INFO);
  logger::get_logger("core.database.tools.ensure_master_schema").info("db.migrated");
  logger::get_logger("core.database.tools.ensure_master_schema").debug("not passed");
  ASSERT_EQ(capture.records().size(), 1u);
  EXPECT_EQ(capture.records()[0].name, "vxl.core.database.tools.ensure_master_schema");
}

TEST(SanitizeText, BearerTokens) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"Authorization: Bearer abc.def", "Authorization: Bearer ***REDACTED***"},
      {"bearer tok, more words", "bearer ***REDACTED*** more words"},
      {"bearer a and BEARER b", "bearer ***REDACTED*** and BEARER ***REDACTED***"},
      {"xbearer tok", "xbearer tok"},
      {"bearer:tok", "bearer:tok"},
      {"ends with bearer", "ends with bearer"},
      {"bearer   ", "bearer   "},
      {"bearer bearer tok", "bearer ***REDACTED*** tok"},
      {"_bearer tok", "_bearer tok"},
      {"-bearer tok", "-bearer ***REDACTED***"},
      {"\xC3\xA9" "bearer tok", "\xC3\xA9" "bearer tok"},         // é is a letter
      {"\xC2\xB2" "bearer tok", "\xC2\xB2" "bearer tok"},         // ² counts as a digit
      {"\xE2\x82\xAC" "bearer tok", "\xE2\x82\xAC" "bearer ***REDACTED***"},  // € is none
      {"bearer\xC2\xA0tok", "bearer\xC2\xA0***REDACTED***"},      // U+00A0 is white space
      {"bearer\x1Ftok", "bearer\x1F***REDACTED***"},              // so is U+001F
      {"bearer\xC2\x85tok x", "bearer\xC2\x85***REDACTED*** x"},  // and U+0085
      {"bearer \xE2\x80\x8Btok", "bearer ***REDACTED***"},        // U+200B is not
      {"bearer t\xED\xA0\x80k", "bearer ***REDACTED***"},         // a lone surrogate is part of it
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(logger::sanitize_text(c.in), c.out);
  }
}

TEST(NewOperationId, Version4Digits) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = logger::new_operation_id();
    ASSERT_EQ(id.size(), 32u);
    for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << id;
    EXPECT_EQ(id[12], '4');
    EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
  const std::string with = logger::new_operation_id("sync");
  EXPECT_EQ(with.substr(0, 5), "sync.");
  EXPECT_EQ(with.size(), 37u);
  const std::string empty = logger::new_operation_id("");
  EXPECT_EQ(empty[0], '.');
  EXPECT_EQ(empty.size(), 33u);
}
