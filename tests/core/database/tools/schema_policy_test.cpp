// The schema policies and the validated revision graph of a packaged history.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/alembic/config.hpp"
#include "core/database/database_test_files.hpp"
#include "core/database/definitions.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/platform/fs.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace {

namespace fs = core::platform::fs;
namespace si = core::database::tools::schema_inspection;
using core::database::migrations::Config;
using si::RevisionSet;
using si::SchemaPolicyError;
using History = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Builds a policy for a throwaway history by taking the ArrowInventory policy and replacing its
// names, baseline, extra sources and config factory. Fields not set here, such as the retired
// revision list and the guidance text, keep their ArrowInventory values.
si::SchemaFamilyPolicy policy_at(const std::string& location, const std::string& display_name,
                                 const std::string& baseline, RevisionSet extra_sources = {}) {
  si::SchemaFamilyPolicy policy = si::schema_policy_for("ArrowInventory");
  policy.display_name = display_name;
  policy.baseline_revision = baseline;
  policy.additional_supported_sources = std::move(extra_sources);
  // The factory ignores the database attributes, so a graph test needs no database file. It
  // captures location by value because the policy is returned and the callback runs after the
  // argument's lifetime may have ended.
  policy.make_config = [location](const core::database::dtos::DbAttributes&) {
    Config config;
    config.set_main_option("script_location", location);
    config.set_main_option("sourceless", "false");
    return config;
  };
  return policy;
}

// One history with the policy settings to judge it by and the expected outcome. A set error makes
// the test compare the refusal and stop, so the head, supported and ancestry fields count only
// when error is empty.
struct GraphCase {
  // Becomes the suffix of the test's name, so it must be unique among the cases and use only
  // letters, digits and underscores.
  const char* name;
  History history;
  std::string display_name;
  std::string baseline;
  // Sources accepted in addition to those from the baseline onwards. They must still be ancestors
  // of the head: given zz00000000zz, a0000000000a and aa00000000aa, the refusal names only the two
  // strays, in sorted order.
  RevisionSet extra_sources;
  // Either the refusal, or the graph.
  std::optional<std::string> error;
  std::string head;
  // The baseline, the revisions that both descend from it and lead to the head, and any extra
  // sources. With baseline c and extra source a in a -> b -> c, this is a and c, while b stays
  // out.
  RevisionSet supported;
  // Left empty when a case does not check ancestry. An empty set here means "not compared", not
  // "expected to be empty".
  RevisionSet ancestry;
};

class RevisionGraphRules : public ::testing::TestWithParam<GraphCase> {};

// Writes the case's history to a temporary directory, points a policy at it and runs
// _revision_graph once, expecting either a refusal with an exact message or a graph with exact
// sets.
TEST_P(RevisionGraphRules, ValidatesTheHistoryAgainstThePolicy) {
  const GraphCase& c = GetParam();
  vxl_test::TempDir dir;
  const std::string location = dir.file("history");
  if (c.history.empty()) {
    // With no revisions to write, the versions directory is still created, so the case describes a
    // history that exists but has 0 heads.
    fs::make_directories(fs::join(location, "versions"));
  } else {
    vxl_test::write_history(location, c.history);
  }
  const auto policy = policy_at(location, c.display_name, c.baseline, c.extra_sources);
  if (c.error) {
    try {
      si::_revision_graph(policy);
      // FAIL returns from the test body when nothing was thrown. An exception of another type is
      // not caught here and is reported by GoogleTest as a failure.
      FAIL() << "no SchemaPolicyError";
    } catch (const SchemaPolicyError& e) {
      EXPECT_EQ(e.message(), *c.error);
      EXPECT_STREQ(e.type_name(), "SchemaPolicyError");
    }
    return;
  }
  const si::RevisionGraph graph = si::_revision_graph(policy);
  // The full revision set is derived from the ids in the case's history, so cases don't have to
  // list it.
  RevisionSet all;
  for (const auto& [id, parents] : c.history) all.insert(id);
  EXPECT_EQ(graph.head, c.head);
  EXPECT_EQ(graph.all_revisions, all);
  EXPECT_EQ(graph.supported_sources, c.supported);
  if (!c.ancestry.empty()) {
    EXPECT_EQ(graph.head_ancestry, c.ancestry);
  }
}

// a -> b -> c -> d, and the merged side branch: a -> b1 -> b2, and m merges (c, b2).
const History kMerged = {{"a0000000000a", {}},
                         {"b0000000000b", {"a0000000000a"}},
                         {"c0000000000c", {"b0000000000b"}},
                         {"e1000000000e", {"a0000000000a"}},
                         {"e2000000000e", {"e1000000000e"}},
                         {"f0000000000f", {"c0000000000c", "e2000000000e"}},
                         {"d0000000000d", {"f0000000000f"}}};

// The first four cases are refusals: two heads, no head, a baseline outside the head's ancestry,
// and stray extra sources. The rest fix the supported set. In the merged history, baseline e2
// supports e2, f and d but not c, which is an ancestor of the head yet does not descend from e2.
// Baseline b likewise supports b, c, f and d and leaves out e1 and e2.
INSTANTIATE_TEST_SUITE_P(
    Histories, RevisionGraphRules,
    ::testing::Values(
        GraphCase{"two_heads",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}, {"c0000000000c", {"a0000000000a"}}},
                  "Component Catalog", "a0000000000a", {},
                  "Component Catalog migration history has 2 heads; refusing to inspect or migrate databases.",
                  "", {}, {}},
        GraphCase{"empty_history", {}, "Component Catalog", "a0000000000a", {},
                  "Component Catalog migration history has 0 heads; refusing to inspect or migrate databases.",
                  "", {}, {}},
        GraphCase{"baseline_absent",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}},
                  "Arrow Inventory", "d1342f175200", {},
                  "Arrow Inventory baseline d1342f175200 is not an ancestor of the packaged head revision.",
                  "", {}, {}},
        GraphCase{"stray_supported_sources",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}},
                  "Arrow Inventory", "b0000000000b", {"zz00000000zz", "a0000000000a", "aa00000000aa"},
                  "Arrow Inventory supported sources ['aa00000000aa', 'zz00000000zz'] are not ancestors "
                  "of the packaged head revision.",
                  "", {}, {}},
        GraphCase{"linear_from_the_baseline",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}, {"c0000000000c", {"b0000000000b"}},
                   {"d0000000000d", {"c0000000000c"}}},
                  "Arrow Inventory", "b0000000000b", {}, std::nullopt, "d0000000000d",
                  {"b0000000000b", "c0000000000c", "d0000000000d"},
                  {"a0000000000a", "b0000000000b", "c0000000000c", "d0000000000d"}},
        GraphCase{"baseline_is_the_head",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}},
                  "Arrow Inventory", "b0000000000b", {}, std::nullopt, "b0000000000b", {"b0000000000b"}, {}},
        GraphCase{"approved_extra_source_before_the_baseline",
                  {{"a0000000000a", {}}, {"b0000000000b", {"a0000000000a"}}, {"c0000000000c", {"b0000000000b"}}},
                  "Arrow Inventory", "c0000000000c", {"a0000000000a"}, std::nullopt, "c0000000000c",
                  {"a0000000000a", "c0000000000c"}, {}},
        GraphCase{"baseline_on_a_merged_side_branch", kMerged, "Arrow Inventory", "e2000000000e", {},
                  std::nullopt, "d0000000000d", {"e2000000000e", "f0000000000f", "d0000000000d"},
                  {"a0000000000a", "b0000000000b", "c0000000000c", "e1000000000e", "e2000000000e",
                   "f0000000000f", "d0000000000d"}},
        GraphCase{"baseline_on_the_main_line_before_a_merge", kMerged, "Arrow Inventory", "b0000000000b", {},
                  std::nullopt, "d0000000000d", {"b0000000000b", "c0000000000c", "f0000000000f", "d0000000000d"},
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ancestry includes the starting revision and follows both parents of a merge. From f the walk
// goes through c and b and through e2 and e1, meeting a on both routes but holding it once; d is
// absent because it comes after f.
TEST(RevisionGraph, AncestryFollowsEveryParentOfAMergeOnce) {
  vxl_test::TempDir dir;
  vxl_test::write_history(dir.file("h"), kMerged);
  const auto script = core::database::migrations::ScriptDirectory(dir.file("h"), false);
  EXPECT_EQ(si::_ancestry(script, "f0000000000f"),
            (RevisionSet{"a0000000000a", "b0000000000b", "c0000000000c", "e1000000000e", "e2000000000e",
                         "f0000000000f"}));
  EXPECT_EQ(si::_ancestry(script, "e1000000000e"), (RevisionSet{"a0000000000a", "e1000000000e"}));
  // An id the history lacks is its own ancestry.
  EXPECT_EQ(si::_ancestry(script, "123456789abc"), RevisionSet{"123456789abc"});
}

// The same policy object is used twice while the history under it grows from a to a -> b. A graph
// cached by policy or location would still report a as the head.
TEST(RevisionGraph, IsReadAfreshOnEveryCall) {
  vxl_test::TempDir dir;
  const std::string location = dir.file("h");
  vxl_test::write_history(location, {{"a0000000000a", {}}});
  const auto policy = policy_at(location, "Arrow Inventory", "a0000000000a");
  EXPECT_EQ(si::_revision_graph(policy).head, "a0000000000a");
  vxl_test::write_history(location, {{"b0000000000b", {"a0000000000a"}}});
  EXPECT_EQ(si::_revision_graph(policy).head, "b0000000000b");
}

// Pins the policy table by position, so reordering the families or editing a baseline or a retired
// list must be matched here.
TEST(SchemaPolicies, HoldTheThreeFamiliesInOrder) {
  const auto& policies = si::SCHEMA_POLICIES();
  // A fatal check, because the lines below index entries 0 to 2 and would read out of range on a
  // shorter table.
  ASSERT_EQ(policies.size(), 3u);
  EXPECT_EQ(policies[0].family, "ComponentCatalog");
  EXPECT_EQ(policies[1].family, "ComponentInventory");
  EXPECT_EQ(policies[2].family, "ArrowInventory");
  EXPECT_EQ(policies[0].display_name, "Component Catalog");
  EXPECT_EQ(policies[1].display_name, "Component Inventory");
  EXPECT_EQ(policies[2].display_name, "Arrow Inventory");
  EXPECT_EQ(policies[0].baseline_revision, "cc19782adf6c");
  EXPECT_EQ(policies[1].baseline_revision, "d1342f175200");
  EXPECT_EQ(policies[2].baseline_revision, "d1342f175200");
  EXPECT_EQ(policies[0].known_unsupported_revisions.size(), 15u);
  EXPECT_EQ(policies[1].known_unsupported_revisions.size(), 9u);
  // The two inventory families must retire the same revisions, so a change to one list has to be
  // made to the other.
  EXPECT_EQ(policies[1].known_unsupported_revisions, policies[2].known_unsupported_revisions);
  EXPECT_TRUE(policies[0].verify_current);
  EXPECT_FALSE(policies[1].verify_current);
  EXPECT_FALSE(policies[2].verify_current);
  for (const auto& policy : policies) EXPECT_TRUE(policy.additional_supported_sources.empty());
  EXPECT_EQ(policies[1].unsupported_ancestor_guidance, policies[2].unsupported_ancestor_guidance);
  EXPECT_TRUE(policies[0].unsupported_ancestor_guidance.starts_with(
      "This catalog predates Shared v2.0.0's baseline."));
  EXPECT_TRUE(policies[1].unsupported_ancestor_guidance.ends_with(
      "Do not stamp or delete the old database."));
}

// The family name is quoted in single quotes, switching to double quotes when the name itself
// holds an apostrophe, as in "it's". An empty name is refused like any other unknown one.
TEST(SchemaPolicies, UnknownFamilyIsRefusedByQuotedName) {
  for (const auto& [family, message] :
       std::vector<std::pair<std::string, std::string>>{
           {"Inventory", "No schema policy for database family 'Inventory'"},
           {"it's", "No schema policy for database family \"it's\""},
           {"", "No schema policy for database family ''"}}) {
    try {
      si::schema_policy_for(family);
      FAIL() << family;
    } catch (const SchemaPolicyError& e) {
      EXPECT_EQ(e.message(), message);
      // The refusal is raised on its own account, not wrapped around a lower-level error.
      EXPECT_EQ(e.cause(), nullptr);
    }
    EXPECT_THROW(si::packaged_schema_policy(family), SchemaPolicyError);
  }
}

// ------------------------------------------------------- the shipped histories

TEST(ShippedHistories, SatisfyTheirPolicies) {
  // Loading throws if the family is refused, which fails the test. Supported sources must include
  // both ends of the range, the baseline and the head.
  const auto catalog = si::packaged_schema_policy("ComponentCatalog");
  EXPECT_EQ(catalog.family, "ComponentCatalog");
  EXPECT_EQ(catalog.baseline_revision, "cc19782adf6c");
  EXPECT_TRUE(catalog.supported_sources.contains("cc19782adf6c"));
  EXPECT_TRUE(catalog.supported_sources.contains(catalog.head_revision));

  // Both inventory families are expected to resolve to one history, hence the same head, revisions
  // and supported sources.
  const auto component = si::packaged_schema_policy("ComponentInventory");
  const auto arrow = si::packaged_schema_policy("ArrowInventory");
  EXPECT_EQ(component.family, "ComponentInventory");
  EXPECT_EQ(arrow.family, "ArrowInventory");
  EXPECT_EQ(component.head_revision, arrow.head_revision);
  EXPECT_EQ(component.all_revisions, arrow.all_revisions);
  EXPECT_EQ(component.supported_sources, arrow.supported_sources);
  EXPECT_TRUE(component.all_revisions.contains("d1342f175200"));
  EXPECT_EQ(si::packaged_revisions("ComponentInventory", "x.db"),
            si::packaged_revisions("ArrowInventory", "elsewhere/y.db"));
}

// Packaged and retired revisions must not overlap, and together they make up what
// packaged_revisions returns.
TEST(ShippedHistories, HoldNoRetiredRevision) {
  for (const auto& policy : si::SCHEMA_POLICIES()) {
    const auto packaged = si::packaged_schema_policy(policy.family);
    for (const auto& id : policy.known_unsupported_revisions) {
      EXPECT_FALSE(packaged.all_revisions.contains(id)) << policy.family << " " << id;
    }
    // Known revisions are the packaged ones and the retired ones, whatever the path.
    RevisionSet expected = packaged.all_revisions;
    // Inserting into a set would hide an id found on both sides, which is why the loop above
    // checks for overlap separately.
    expected.insert(policy.known_unsupported_revisions.begin(), policy.known_unsupported_revisions.end());
    EXPECT_EQ(si::packaged_revisions(policy.family, "a.db"), expected);
    EXPECT_EQ(si::packaged_revisions(policy.family, "/other/b.db"), expected);
  }
}

// An inventory revision id cannot tell the two inventory families apart, so both are returned,
// while the catalog ids resolve to one family. An unknown id gives an empty set instead of an
// error.
TEST(ShippedHistories, RevisionsAreRecognisedByTheirFamilies) {
  EXPECT_EQ(si::families_recognizing_revision("d1342f175200", "x.db"),
            (std::set<std::string>{"ArrowInventory", "ComponentInventory"}));
  EXPECT_EQ(si::families_recognizing_revision("213873fa20b5", "x.db"),
            (std::set<std::string>{"ArrowInventory", "ComponentInventory"}));
  EXPECT_EQ(si::families_recognizing_revision("cc19782adf6c", "x.db"),
            std::set<std::string>{"ComponentCatalog"});
  EXPECT_EQ(si::families_recognizing_revision("3cb83f7372aa", "x.db"),
            std::set<std::string>{"ComponentCatalog"});
  EXPECT_TRUE(si::families_recognizing_revision("0123456789ab", "x.db").empty());
}

// Replays the inventory history's upgrade SQL for each inventory family in a new SQLite file and
// checks that the required tables appear.
TEST(ShippedHistories, InventoryHistoryCreatesEachFamilysRequiredTables) {
  const auto config = core::database::alembic::get_alembic_config({"ComponentInventory", "p.db"});
  const auto script = core::database::migrations::ScriptDirectory::from_config(config);
  for (const auto& [family, tables] : core::database::definitions::REQUIRED_TABLES_BY_FAMILY()) {
    // The script directory loaded above belongs to the inventory history, so the catalog's tables
    // are not expected from it.
    if (family == "ComponentCatalog") continue;
    // A new directory for each family keeps tables created for one from satisfying the check for
    // the other.
    vxl_test::TempDir dir;
    const std::string db = dir.file("f.db");
    {
      core::database::sqlite::Connection connection(db, core::database::sqlite::OpenMode::read_write_create);
      for (const auto* revision : script.walk_revisions()) {
        // One revision carries separate SQL for each family, looked up under a key such as
        // upgrade_sql_ArrowInventory.
        const auto sql = revision->texts.find("upgrade_sql_" + family);
        // Fatal because the next line dereferences the iterator. A revision without SQL for a
        // family ends the whole test, leaving later families unchecked.
        ASSERT_NE(sql, revision->texts.end()) << family;
        connection.execute(sql->second);
      }
      RevisionSet present;
      for (auto& name : connection.query_column("SELECT name FROM sqlite_master WHERE type='table'")) {
        present.insert(*name);
      }
      // Checks for presence only, so tables beyond the required ones do not fail the test.
      for (const auto& table : tables) EXPECT_TRUE(present.contains(table)) << family << " " << table;
    }
  }
}

}  // namespace
