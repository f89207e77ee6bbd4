/*
 * Pins down what a Collector stores for each report and how it words it. Two entry points feed one
 * ordered list: artifact() turns a verdict code for a database into a finished sentence, while
 * add() takes a ready message. Text passes through cleaning on the way in, so control characters,
 * the user's profile folder and overlong details do not reach a finding as given. The tests read
 * everything back through findings(), where index order is report order.
 */
#include "core/install_preflight/collector.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/utils/errors.hpp"

namespace core::install_preflight {
namespace {

using contracts::ArtifactRole;
using contracts::FindingCode;

// The smallest thing the shorter artifact() overload is given here: a role and a path, read under
// these member names. Renaming a member breaks the calls below.
struct Target {
  ArtifactRole role;
  std::string path;
};

TEST(CollectorTest, VerdictMessagesOfEveryInspectedRole) {
  // The constructor argument is the profile folder to hide. A location below it has that prefix
  // replaced, so D:\Users\Ann\c.db is stored as %USERPROFILE%\c.db, while D:\w.db lies outside and
  // stays as it is.
  Collector c("D:\\Users\\Ann");
  c.artifact("ComponentCatalog", Target{ArtifactRole::MASTER, "D:\\Users\\Ann\\c.db"}, FindingCode::CURRENT);
  // The line break in the detail must come out as a space, which keeps the stored detail on one
  // line: "bad\nheader" becomes "bad header".
  c.artifact("ArrowInventory", Target{ArtifactRole::RETAINED_WORK, "D:\\w.db"}, FindingCode::CORRUPT_DATABASE,
             {}, "bad\nheader");
  c.artifact("ComponentInventory", Target{ArtifactRole::DORMANT_DEFAULT, "D:\\d.db"}, FindingCode::CURRENT,
             {"r1"});
  // An assertion that stops the test, because the indexing below would read past the end if a
  // finding were lacking.
  ASSERT_EQ(c.findings().size(), 3u);
  const auto& f = c.findings();
  EXPECT_EQ(f[0].message, "The Component Catalog database is compatible with this version.");
  EXPECT_EQ(f[0].code, FindingCode::CURRENT);
  EXPECT_EQ(f[0].family, "ComponentCatalog");
  EXPECT_EQ(f[0].role, ArtifactRole::MASTER);
  EXPECT_EQ(f[0].location, "%USERPROFILE%\\c.db");
  EXPECT_EQ(f[1].message,
            "The Arrow Inventory unsaved-work copy is damaged or is not a database. Restore it from a "
            "backup, then retry.");
  EXPECT_EQ(f[1].detail, "bad header");
  // A dormant default that is CURRENT keeps its code and the ordinary sentence; only the role's
  // wording, "unused default database", differs from a master's.
  EXPECT_EQ(f[2].message, "The Component Inventory unused default database is compatible with this version.");
  EXPECT_EQ(f[2].code, FindingCode::CURRENT);
  EXPECT_EQ(f[2].role, ArtifactRole::DORMANT_DEFAULT);
  EXPECT_EQ(f[2].revisions, std::vector<std::string>{"r1"});
}

TEST(CollectorTest, EveryVerdictSentence) {
  // Holds only the tail of each sentence. The head, "The Component Catalog database ", is the same
  // for all rows because the loop reports each code for the same family and role.
  const std::pair<FindingCode, const char*> cases[] = {
      {FindingCode::CURRENT, "is compatible with this version."},
      {FindingCode::SUPPORTED_ANCESTOR, "is compatible; it will be upgraded with a verified backup on first start."},
      {FindingCode::EMPTY_DATABASE, "is empty. Restore your data or move the empty file aside, then retry."},
      {FindingCode::CORRUPT_DATABASE, "is damaged or is not a database. Restore it from a backup, then retry."},
      {FindingCode::UNSUPPORTED_LEGACY_SCHEMA, "was created by an old release that this version cannot upgrade. Keep your current version and export your data first."},
      {FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, "was created or upgraded by a newer release. Installing this older version would require a database downgrade, which is not supported."},
      {FindingCode::DIVERGENT_SCHEMA, "is not on this release's supported upgrade path. Contact support."},
      {FindingCode::UNSTAMPED_SCHEMA, "has no schema version and cannot be upgraded safely. Contact support."},
      {FindingCode::WRONG_DOMAIN_DATABASE, "is not a valid database of this kind. Check the configured location."},
      {FindingCode::MIGRATION_PATH_UNREPRESENTABLE, "needs an upgrade, but its path contains '%' or '?'. Move it to a folder without those characters, update the location, then retry."},
      {FindingCode::SOURCE_CHANGED, "changed while it was being checked. Close Vexlo, then retry."},
      {FindingCode::SNAPSHOT_FAILED, "could not be read for checking. Check that it is accessible, then retry."},
      {FindingCode::INTERNAL_ERROR, "could not be classified. Contact support."},
  };
  // Counts the codes that have a sentence at all, each true adding 1. The 13 must equal the number
  // of rows above, so a code that gains a sentence fails here until its row is added.
  int with_message = 0;
  for (FindingCode code : contracts::all_finding_codes()) with_message += verdict_message(code) != nullptr;
  EXPECT_EQ(with_message, 13);
  for (const auto& [code, sentence] : cases) {
    // A fresh collector for each row keeps the finding under test at index 0.
    Collector c;
    c.artifact("ComponentCatalog", ArtifactRole::MASTER, "x.db", code);
    ASSERT_EQ(c.findings().size(), 1u);
    EXPECT_EQ(c.findings()[0].message, std::string("The Component Catalog database ") + sentence);
    EXPECT_EQ(c.findings()[0].code, code);
  }
}

TEST(CollectorTest, DormantDefaultRefusalsBecomeAdvisory) {
  // These codes are all refusals. For a dormant default each is stored under one advisory code
  // instead, and the original survives only as its text value in brackets inside the message, for
  // example "(internal_error)".
  for (FindingCode code : {FindingCode::SOURCE_CHANGED, FindingCode::SNAPSHOT_FAILED,
                           FindingCode::CORRUPT_DATABASE, FindingCode::INTERNAL_ERROR,
                           FindingCode::FUTURE_OR_UNKNOWN_SCHEMA}) {
    Collector c;
    c.artifact("ComponentInventory", ArtifactRole::DORMANT_DEFAULT, "D:\\d.db", code, {"a", "b"}, "why");
    ASSERT_EQ(c.findings().size(), 1u);
    const auto& f = c.findings()[0];
    EXPECT_EQ(f.code, FindingCode::DORMANT_DEFAULT_NOT_USABLE);
    EXPECT_EQ(f.message,
              "The Component Inventory unused default database at the default location is not used by "
              "your settings and would not be usable if Vexlo ever fell back to it (" +
                  std::string(contracts::value_of(code)) + "). This does not block installation.");
    // Only code and message are replaced. Role, family, location, revisions and detail must arrive
    // as reported, so that the advisory still says which file was found wanting and why.
    EXPECT_EQ(f.role, ArtifactRole::DORMANT_DEFAULT);
    EXPECT_EQ(f.family, "ComponentInventory");
    EXPECT_EQ(f.location, "D:\\d.db");
    EXPECT_EQ(f.revisions, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.detail, "why");
  }
  // A master or unsaved-work copy never does.
  Collector c;
  // CORRUPT_DATABASE is also in the list above, so the role alone decides whether a code is
  // rewritten.
  c.artifact("ComponentCatalog", ArtifactRole::MASTER, "m.db", FindingCode::CORRUPT_DATABASE);
  c.artifact("ComponentCatalog", ArtifactRole::RETAINED_WORK, "w.db", FindingCode::CORRUPT_DATABASE);
  EXPECT_EQ(c.findings()[0].code, FindingCode::CORRUPT_DATABASE);
  EXPECT_EQ(c.findings()[1].code, FindingCode::CORRUPT_DATABASE);
}

TEST(CollectorTest, AddSanitisesAndKeepsEveryReportInOrder) {
  Collector before_user;
  // This collector was given no profile folder, so the path keeps its user part. The tab inside it
  // becomes '?', unlike the line break in a detail, which becomes a space.
  before_user.add(FindingCode::IDENTITY_UNRESOLVED, "m", std::nullopt, std::nullopt, "D:\\Users\\Ann\\a\tb",
                  {}, std::string(400, 'x'));
  const auto& f = before_user.findings()[0];
  EXPECT_EQ(f.location, "D:\\Users\\Ann\\a?b");
  // Details are cut at 300 characters: of the 400 given, the last 100 are dropped without any
  // mark.
  EXPECT_EQ(f.detail, std::string(300, 'x'));
  EXPECT_EQ(f.family, std::nullopt);
  EXPECT_EQ(f.role, std::nullopt);

  Collector c("D:\\Users\\Ann");
  // Here the profile path sits in the middle of an error text, inside quotes, not at the start of
  // a location. It has to be replaced there too.
  c.add(FindingCode::SNAPSHOT_FAILED, "No protected temporary location is available for checking.",
        std::nullopt, std::nullopt, std::nullopt, {},
        "PermissionError: [WinError 5] Access is denied: 'D:\\Users\\Ann\\AppData\\Local\\Temp'");
  c.add(FindingCode::SNAPSHOT_FAILED, "No protected temporary location is available for checking.",
        std::nullopt, std::nullopt, std::nullopt, {},
        "PermissionError: [WinError 5] Access is denied: 'D:\\Users\\Ann\\AppData\\Local\\Temp'");
  // The same report made twice stays as two equal findings; nothing is merged or dropped as a
  // duplicate.
  ASSERT_EQ(c.findings().size(), 2u);
  EXPECT_EQ(c.findings()[0], c.findings()[1]);
  EXPECT_EQ(c.findings()[0].location, std::nullopt);
  EXPECT_EQ(c.findings()[0].detail,
            "PermissionError: [WinError 5] Access is denied: '%USERPROFILE%\\AppData\\Local\\Temp'");
  EXPECT_EQ(c.findings()[0].message, "No protected temporary location is available for checking.");
}

TEST(CollectorTest, ACodeWithoutVerdictIsAProgrammingError) {
  Collector c;
  // Written as try and catch because the error's text is checked as well as its type. FAIL() ends
  // the test if nothing is thrown.
  try {
    c.artifact("ComponentCatalog", ArtifactRole::MASTER, "m.db", FindingCode::PRISTINE);
    FAIL() << "no error";
  } catch (const core::utils::KeyError& e) {
    EXPECT_EQ(e.message(), "<FindingCode.PRISTINE: 'pristine'>");
  }
  // The lookup has to fail before anything is stored, otherwise a caller that catches the error
  // would be left with a half-made finding.
  EXPECT_TRUE(c.findings().empty());
  // A family without a display name is refused in the same way, not printed under its raw name.
  EXPECT_THROW(family_display_name("Other"), core::utils::KeyError);
}

}  // namespace
}  // namespace core::install_preflight
