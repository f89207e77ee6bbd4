/*
 * Tests how a copied database is turned into a verdict: a finding code, the stamped revisions, the
 * head revision and an optional detail. Most cases pair a real SQLite copy, which supplies the
 * tables, with stub sources that supply the schema classification, so the decision rules are
 * tested without migration histories. Later tests drop the stubs and use the real inspection,
 * first on files that need no history and then on copies stamped with packaged revisions. The
 * source path is only judged as text; the copy is the file that gets opened.
 */
#include "core/install_preflight/inspection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/install_preflight/snapshot_test_support.hpp"

namespace insp = core::install_preflight::inspection;
namespace si = core::database::tools::schema_inspection;
namespace fs = core::platform::fs;
using core::install_preflight::contracts::FindingCode;
using si::SchemaClassification;
using namespace snapshot_test;

namespace {

// Shared helpers for the verdict tests: real SQLite files on one side, canned schema answers on
// the other.
class ClassifyTest : public ::testing::Test {
 public:
  // A copy holding exactly these tables.
  std::string copy_with(const std::vector<std::string>& tables) {
    // The counter gives copy1.sqlite, copy2.sqlite and so on, so one test can make several copies
    // in the same folder.
    const std::string path = tmp_ / ("copy" + std::to_string(++count_) + ".sqlite");
    Db db(path);
    // Created in every copy but left empty; with stub sources the revisions come from the stub,
    // not from this table.
    db.exec("CREATE TABLE alembic_version(version_num TEXT)");
    for (const auto& t : tables) db.exec("CREATE TABLE \"" + t + "\"(x)");
    return path;
  }

  // Sources that answer with `inspection` and know revision "inv1" as the
  // inventories' and "cat1" as the catalog's.
  insp::SchemaSources sources(SchemaClassification classification,
                              std::vector<std::string> revisions = {"r1"},
                              std::optional<std::string> detail = std::nullopt) {
    insp::SchemaSources s;
    // Captures by value, because the returned callables outlive the parameters of this function.
    s.inspect = [=](const core::database::dtos::DbAttributes& attrs) {
      return si::SchemaInspection{attrs.db_name, attrs.db_path, classification, revisions,
                                  std::string("head1"), detail};
    };
    // Any family other than ComponentCatalog gets the inventory answer, so both inventories share
    // inv1.
    s.packaged_revisions = [](std::string_view family, std::string_view) {
      return family == "ComponentCatalog" ? si::RevisionSet{"cat1", "head1"}
                                          : si::RevisionSet{"inv1", "head1"};
    };
    // One revision can belong to several families: inv1 yields two, cat1 one, and an unknown
    // revision an empty set.
    s.families_recognizing_revision = [](std::string_view revision, std::string_view) {
      if (revision == "cat1") return std::set<std::string>{"ComponentCatalog"};
      if (revision == "inv1") return std::set<std::string>{"ComponentInventory", "ArrowInventory"};
      return std::set<std::string>{};
    };
    return s;
  }

  TempDir tmp_;
  int count_ = 0;
};

TEST_F(ClassifyTest, EachClassificationGivesItsFinding) {
  // Model comes first here, yet the expected message reads "manufacturer, model": missing names
  // are reported in sorted order.
  const std::vector<std::string> catalog_tables{"model", "manufacturer"};
  struct Case {
    const char* name;
    SchemaClassification classification;
    std::vector<std::string> revisions;
    // What the stub inspection reports; the detail field further down is what the verdict must
    // carry, which may be a text of its own or nothing.
    std::optional<std::string> inspection_detail;
    std::vector<std::string> tables;
    // The user's original path, which decides whether a migration can address the file. It need
    // not exist.
    std::string source;
    FindingCode code;
    std::optional<std::string> detail;
  };
  // Free of '%' and '?', so the path rule cannot interfere with cases about something else.
  const std::string plain = kWindows ? "C:\\Users\\u\\data.sqlite" : "/home/u/data.sqlite";
  // The rows also fix the order of the rules. An ancestor holding only model under /home/100%/
  // gives the missing manufacturer, not the path finding, so tables are checked before the path. A
  // current database under the same folder passes, because only an upgrade needs the path. For
  // {inv1, zzz} the answer is an unknown schema: one foreign revision is not enough while another
  // is known to no family. A table named Model does not satisfy model, since names are compared
  // with their case.
  const std::vector<Case> cases{
      {"missing", SchemaClassification::MISSING, {}, std::nullopt, {}, plain,
       FindingCode::EMPTY_DATABASE, "Database file contains no tables."},
      {"uninspectable", SchemaClassification::UNINSPECTABLE, {}, "DatabaseError: file is not a database",
       {}, plain, FindingCode::CORRUPT_DATABASE, "DatabaseError: file is not a database"},
      {"legacy", SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, {"old"}, std::nullopt, {}, plain,
       FindingCode::UNSUPPORTED_LEGACY_SCHEMA, std::nullopt},
      {"unstamped", SchemaClassification::UNSTAMPED, {}, std::nullopt, {}, plain,
       FindingCode::UNSTAMPED_SCHEMA, std::nullopt},
      {"divergent", SchemaClassification::DIVERGENT, {"a", "b"}, "Multiple Alembic revisions are stamped.",
       {}, plain, FindingCode::DIVERGENT_SCHEMA, "Multiple Alembic revisions are stamped."},
      {"other family's revision", SchemaClassification::FUTURE_OR_UNKNOWN, {"inv1"}, std::nullopt, {},
       plain, FindingCode::WRONG_DOMAIN_DATABASE, "Revision belongs to a different database family."},
      {"unknown revision", SchemaClassification::FUTURE_OR_UNKNOWN, {"zzz"}, std::nullopt, {}, plain,
       FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, std::nullopt},
      {"several unknown revisions", SchemaClassification::FUTURE_OR_UNKNOWN, {"inv1", "zzz"},
       std::nullopt, {}, plain, FindingCode::FUTURE_OR_UNKNOWN_SCHEMA, std::nullopt},
      {"current without tables", SchemaClassification::CURRENT, {"head1"}, std::nullopt, {}, plain,
       FindingCode::WRONG_DOMAIN_DATABASE, "Missing required tables: manufacturer, model"},
      {"current without model", SchemaClassification::CURRENT, {"head1"}, std::nullopt,
       {"manufacturer", "Model"}, plain, FindingCode::WRONG_DOMAIN_DATABASE,
       "Missing required tables: model"},
      {"current", SchemaClassification::CURRENT, {"head1"}, std::nullopt, catalog_tables, plain,
       FindingCode::CURRENT, std::nullopt},
      {"current under a % path", SchemaClassification::CURRENT, {"head1"}, std::nullopt,
       catalog_tables, "/home/100%/data.sqlite", FindingCode::CURRENT, std::nullopt},
      {"ancestor in a 100% folder", SchemaClassification::SUPPORTED_ANCESTOR, {"cat1"}, std::nullopt,
       catalog_tables, "/home/100%/data.sqlite", FindingCode::MIGRATION_PATH_UNREPRESENTABLE,
       "The database needs an upgrade but its path contains '%' or '?'."},
      {"ancestor with ? in its name", SchemaClassification::SUPPORTED_ANCESTOR, {"cat1"}, std::nullopt,
       catalog_tables, "/home/u/data?.sqlite", FindingCode::MIGRATION_PATH_UNREPRESENTABLE,
       "The database needs an upgrade but its path contains '%' or '?'."},
      {"ancestor without tables under a % path", SchemaClassification::SUPPORTED_ANCESTOR, {"cat1"},
       std::nullopt, {"model"}, "/home/100%/data.sqlite", FindingCode::WRONG_DOMAIN_DATABASE,
       "Missing required tables: manufacturer"},
      {"ancestor", SchemaClassification::SUPPORTED_ANCESTOR, {"cat1"}, std::nullopt, catalog_tables,
       plain, FindingCode::SUPPORTED_ANCESTOR, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row, so tables from one case cannot satisfy the next.
    const std::string copy = copy_with(c.tables);
    const insp::SnapshotVerdict verdict = insp::classify_snapshot(
        "ComponentCatalog", copy, c.source,
        sources(c.classification, c.revisions, c.inspection_detail));
    EXPECT_EQ(verdict.code, c.code);
    EXPECT_EQ(verdict.detail, c.detail);
    EXPECT_EQ(verdict.revisions, c.revisions);
    // The stub always answers head1, and the verdict must pass it on whatever the finding is.
    EXPECT_EQ(verdict.head_revision, std::optional<std::string>("head1"));
  }
}

TEST_F(ClassifyTest, OwnRevisionIsNeverAnotherFamilys) {
  const auto s = sources(SchemaClassification::FUTURE_OR_UNKNOWN, {"cat1"});
  const si::SchemaInspection own{"ComponentCatalog", "x", SchemaClassification::FUTURE_OR_UNKNOWN,
                                 {"cat1"}, std::nullopt, std::nullopt};
  // Cat1 is known to ComponentCatalog itself, so it cannot mark the file as foreign there; asked
  // for ComponentInventory, the same inspection does.
  EXPECT_FALSE(insp::_is_other_family("ComponentCatalog", own, s));
  EXPECT_TRUE(insp::_is_other_family("ComponentInventory", own, s));
  // With no revisions, a test that all of them belong elsewhere would hold trivially; the answer
  // must still be false.
  const si::SchemaInspection none{"ComponentCatalog", "x", SchemaClassification::FUTURE_OR_UNKNOWN,
                                  {}, std::nullopt, std::nullopt};
  EXPECT_FALSE(insp::_is_other_family("ComponentInventory", none, s));
}

TEST_F(ClassifyTest, TablesAreTablesOnly) {
  const std::string path = tmp_ / "t.sqlite";
  {
    Db db(path);
    // The view carries the name of a required table and must not count as one.
    db.exec("CREATE TABLE model(x); CREATE VIEW manufacturer AS SELECT 1; CREATE INDEX i ON model(x);");
  }
  EXPECT_EQ(insp::_tables(path), (std::set<std::string>{"model"}));
}

// With the release's own schema knowledge: files that need no history.
TEST_F(ClassifyTest, RealInspectionOfEmptyDamagedAndUnstampedCopies) {
  const std::string empty = tmp_ / "empty.sqlite";
  // SQLite opens a file of zero bytes as a valid, empty database, so this is empty and not
  // corrupt.
  write_bytes(empty, "");
  const insp::SnapshotVerdict none = insp::classify_snapshot("ComponentCatalog", empty, "/u/x");
  // The third field, the head revision, is expected to be unset here, unlike in the stubbed cases.
  EXPECT_EQ(none, (insp::SnapshotVerdict{FindingCode::EMPTY_DATABASE, {}, std::nullopt,
                                         "Database file contains no tables."}));

  const std::string garbage = tmp_ / "garbage.sqlite";
  // 4096 letters lack the header that SQLite expects, so the first real read fails.
  write_bytes(garbage, std::string(4096, 'x'));
  const insp::SnapshotVerdict corrupt = insp::classify_snapshot("ComponentCatalog", garbage, "/u/x");
  EXPECT_EQ(corrupt.code, FindingCode::CORRUPT_DATABASE);
  EXPECT_EQ(corrupt.detail, std::optional<std::string>("DatabaseError: file is not a database"));

  const std::string unstamped = tmp_ / "unstamped.sqlite";
  {
    Db db(unstamped);
    db.exec("CREATE TABLE model(x)");
  }
  // Model is not an inventory table either, but the missing stamp decides before the tables are
  // compared.
  EXPECT_EQ(insp::classify_snapshot("ComponentInventory", unstamped, "/u/x").code,
            FindingCode::UNSTAMPED_SCHEMA);
}

}  // namespace

namespace {

// With the migration histories this release packages.
class ClassifyPackagedTest : public ClassifyTest {
 public:
  // Adds the given revisions to the version table that copy_with has made; an empty list leaves it
  // without a stamp. Revisions are placed between single quotes in the SQL, so they must not
  // contain one.
  std::string stamped(const std::vector<std::string>& revisions, const std::vector<std::string>& tables) {
    const std::string path = copy_with(tables);
    Db db(path);
    for (const auto& r : revisions) db.exec("INSERT INTO alembic_version VALUES ('" + r + "')");
    return path;
  }
};

TEST_F(ClassifyPackagedTest, VerdictsFromThePackagedHistories) {
  // Read from the package instead of written out, so the test keeps working when a new migration
  // moves the head.
  const std::string head = si::packaged_schema_policy("ComponentInventory").head_revision;
  const std::vector<std::string> inventory_tables{"catalog_index", "inventory_item"};

  // The '%' in the source path does no harm, because a database at the head needs no upgrade.
  EXPECT_EQ(insp::classify_snapshot("ComponentInventory", stamped({head}, inventory_tables), "/u/100%/x"),
            (insp::SnapshotVerdict{FindingCode::CURRENT, {head}, head, std::nullopt}));

  EXPECT_EQ(insp::classify_snapshot("ComponentInventory", stamped({head}, {"catalog_index"}), "/u/x"),
            (insp::SnapshotVerdict{FindingCode::WRONG_DOMAIN_DATABASE, {head}, head,
                                   "Missing required tables: inventory_item"}));

  // The copy has both catalog tables, so only the inventory revision can make it the wrong domain.
  const insp::SnapshotVerdict other =
      insp::classify_snapshot("ComponentCatalog", stamped({head}, {"model", "manufacturer"}), "/u/x");
  EXPECT_EQ(other.code, FindingCode::WRONG_DOMAIN_DATABASE);
  EXPECT_EQ(other.detail, std::optional<std::string>("Revision belongs to a different database family."));
  EXPECT_EQ(other.revisions, std::vector<std::string>{head});

  // No tables are given, yet the finding is about the revision: an unknown stamp is settled before
  // missing tables.
  const insp::SnapshotVerdict future =
      insp::classify_snapshot("ArrowInventory", stamped({"ffffffffffff"}, {}), "/u/x");
  EXPECT_EQ(future.code, FindingCode::FUTURE_OR_UNKNOWN_SCHEMA);
  EXPECT_EQ(future.detail, std::nullopt);
  // The head was read for ComponentInventory, so this also expects ArrowInventory to have the same
  // one.
  EXPECT_EQ(future.head_revision, std::optional<std::string>(head));
}

}  // namespace
