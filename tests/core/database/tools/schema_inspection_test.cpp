// Read-only classification of real SQLite files against a schema policy.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/database/database_test_files.hpp"
#include "core/database/migrations/script_directory.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/platform/fs.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace {

namespace fs = core::platform::fs;
namespace si = core::database::tools::schema_inspection;
namespace sqlite = core::database::sqlite;
using core::database::migrations::Config;
using si::SchemaClassification;
using si::SchemaInspection;

// The three names sort in the order of the history, which lets the tests tell sorted stamps from
// stamps in insertion order.
constexpr const char* A = "a0000000000a";  // before the baseline
constexpr const char* B = "b0000000000b";  // the baseline
constexpr const char* C = "c0000000000c";  // the head

// On its own this gives a database with a table but no Alembic stamp.
const char* const kTables = "CREATE TABLE arrow_set (uid BLOB PRIMARY KEY, name TEXT);";

// SQL for a database with one table and the given stamps. No revisions leave an empty
// alembic_version table, and several leave a file with more than one stamp. The names are pasted
// between quotes without escaping, so they have to be plain identifiers.
std::string stamp_sql(const std::vector<std::string>& revisions) {
  std::string sql = std::string(kTables) +
                    "CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL);";
  for (const auto& r : revisions) sql += "INSERT INTO alembic_version VALUES ('" + r + "');";
  return sql;
}

// Copies bytes without going through SQLite, so a database and its log can be captured while a
// writer still has them open.
void copy_file(const std::string& from, const std::string& to) {
  fs::write_file(to, fs::read_file(from));
}

// A WAL-mode database whose last transaction lives only in its "-wal", as a
// crash leaves it: `db` and `db`-wal, no "-shm".
void make_wal_image(const std::string& work, const std::string& db, const std::string& sql) {
  fs::make_directories(fs::parent_path(work));
  sqlite::Connection writer(work, sqlite::OpenMode::read_write_create);
  // Without automatic checkpoints, the pages written next stay in the log and do not move to the
  // main file.
  writer.execute("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  writer.execute(sql);
  // Both copies have to be taken while the writer is open. Closing the last connection would
  // checkpoint the log into the database and delete it, leaving nothing to recover.
  copy_file(work, db);
  copy_file(work + "-wal", db + "-wal");
}

// A rollback-journal database with a hot "-journal" beside it, as a crash
// in the middle of a transaction leaves it.
void make_hot_journal_image(const std::string& work, const std::string& db) {
  fs::make_directories(fs::parent_path(work));
  sqlite::Connection writer(work, sqlite::OpenMode::read_write_create);
  // The tiny cache forces changed pages out to the database file before the transaction ends, so
  // the journal beside it is really needed for recovery. The file is stamped with the head, and a
  // reader that ignored the journal could find that stamp.
  writer.execute(stamp_sql({C}) + "PRAGMA cache_size=2; CREATE TABLE t (x TEXT);");
  writer.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                 "INSERT INTO t SELECT printf('%.500c', 'x') FROM n;");
  // Rewrites some 200 rows of 500 characters as 600 characters each, far more than two cached
  // pages can hold, and leaves the transaction open.
  writer.execute("BEGIN; UPDATE t SET x = printf('%.600c', 'y');");
  copy_file(work, db);
  copy_file(work + "-journal", db + "-journal");
  // Only after the copies: ending the transaction finishes the journal, which then would no longer
  // be hot. The copied pair is unaffected.
  writer.execute("ROLLBACK;");
}

struct Case {
  const char* name;
  // Prepares the folder; returns the name of the inspected path.
  std::function<std::string(const vxl_test::TempDir&)> setup;
  SchemaClassification classification;
  std::vector<std::string> revisions;
  // Expected only where stamps were read from the file. A missing, unstamped or unreadable file
  // reports no head.
  std::optional<std::string> head;
  std::optional<std::string> detail;
  bool wal_mode = false;  // SQLite may add its "-shm" and an empty "-wal"
};

// Builds db.sqlite in the folder from SQL and returns its bare name, the form in which Case::setup
// answers.
std::string db_with(const vxl_test::TempDir& dir, const std::string& sql) {
  vxl_test::make_database(dir.file("db.sqlite"), sql);
  return "db.sqlite";
}

// A database file of zero bytes plus sidecars, given as suffix and content: {"-wal", ""} makes an
// empty db.sqlite-wal.
std::string empty_file_with(const vxl_test::TempDir& dir,
                            const std::map<std::string, std::string>& sidecars) {
  fs::write_file(dir.file("db.sqlite"), "");
  for (const auto& [suffix, content] : sidecars) fs::write_file(dir.file("db.sqlite" + suffix), content);
  return "db.sqlite";
}

// Runs the inspection under the ArrowInventory policy, but with a small history of its own, so the
// expected results do not change when the shipped migrations do. Each test gets its own copy of
// the policy and may alter it.
class SchemaInspectionFiles : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    // A is the root, B follows A and C follows B. C is thus the only head, and with the baseline
    // at B, A is a revision that the history knows but no longer supports.
    vxl_test::write_history(history_.file("h"), {{A, {}}, {B, {A}}, {C, {B}}});
    policy_ = si::schema_policy_for("ArrowInventory");
    policy_.baseline_revision = B;
    // Copied into the lambda below, so the stored function does not depend on the fixture object.
    const std::string location = history_.file("h");
    policy_.make_config = [location](const core::database::dtos::DbAttributes&) {
      Config config;
      config.set_main_option("script_location", location);
      config.set_main_option("sourceless", "false");
      return config;
    };
  }

  // Kept apart from the inspected folder, so the comparison of folder contents sees only the
  // database and its sidecars.
  vxl_test::TempDir history_;
  si::SchemaFamilyPolicy policy_;
};

TEST_P(SchemaInspectionFiles, ClassifiesWithoutChangingAnything) {
  const Case& c = GetParam();
  vxl_test::TempDir dir;
  // The setup has to finish before the snapshot is taken, or its own files would count as created
  // by the inspection.
  const std::string path = dir.file(c.setup(dir));
  const auto before = vxl_test::folder_contents(dir.path());

  const SchemaInspection inspection = si::inspect_schema_with(policy_, {"ArrowInventory", path});

  // Compared as text, so a failure prints the name of the classification.
  EXPECT_EQ(si::value_of(inspection.classification), si::value_of(c.classification));
  EXPECT_EQ(inspection.family, "ArrowInventory");
  EXPECT_EQ(inspection.db_path, path);
  EXPECT_EQ(inspection.revisions, c.revisions);
  EXPECT_EQ(inspection.head_revision, c.head);
  EXPECT_EQ(inspection.detail, c.detail);

  // Every file that was there is byte-identical; nothing is new, except
  // SQLite's own "-shm" and an empty "-wal" beside a WAL-mode database.
  const auto after = vxl_test::folder_contents(dir.path());
  // The comparison sits inside EXPECT_TRUE, so a mismatch reports the file name and does not print
  // whole binary files.
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.contains(name)) << name << " disappeared";
    EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
  }
  for (const auto& [name, bytes] : after) {
    if (before.contains(name)) continue;
    // A "-wal" passes only while it is empty. One with content would mean that the inspection had
    // written to the database. Cases that do not set wal_mode allow no new file at all.
    const bool allowed = c.wal_mode && (name.ends_with("-shm") || (name.ends_with("-wal") && bytes.empty()));
    EXPECT_TRUE(allowed) << name << " was created";
  }
}

// Case::name becomes part of the test name, so names have to be unique and made of letters, digits
// and underscores. In "two_stamps" the stamps go in as C, A and are expected sorted as A, C.
// "retired" uses a revision that the temporary history lacks, yet it has to be told apart from
// "unknown", which is equally absent there.
INSTANTIATE_TEST_SUITE_P(
    Classifications, SchemaInspectionFiles,
    ::testing::Values(
        Case{"absent_path", [](const auto&) { return std::string("absent.db"); },
             SchemaClassification::MISSING, {}, {}, {}},
        Case{"empty_file", [](const auto& d) { return empty_file_with(d, {}); },
             SchemaClassification::MISSING, {}, {}, {}},
        Case{"empty_file_with_empty_sidecars",
             [](const auto& d) { return empty_file_with(d, {{"-wal", ""}, {"-journal", ""}}); },
             SchemaClassification::MISSING, {}, {}, {}},
        Case{"empty_file_with_nonempty_wal",
             [](const auto& d) { return empty_file_with(d, {{"-wal", std::string(4128, 'w')}}); },
             SchemaClassification::UNINSPECTABLE, {}, {}, "Database file is empty but its journal is not."},
        Case{"empty_file_with_nonempty_journal",
             [](const auto& d) { return empty_file_with(d, {{"-journal", std::string(512, 'j')}}); },
             SchemaClassification::UNINSPECTABLE, {}, {}, "Database file is empty but its journal is not."},
        Case{"folder_at_the_path",
             [](const auto& d) {
               // The path exists, so this must not be reported as missing, and the refusal comes
               // with its own text instead of an SQLite error.
               fs::make_directory(d.file("db.sqlite"));
               return std::string("db.sqlite");
             },
             SchemaClassification::UNINSPECTABLE, {}, {}, "Path is not a file."},
        Case{"not_a_database",
             [](const auto& d) {
               // Not empty, so the file is put to SQLite, which finds no database header in it.
               // The detail carries the error's type name in front of SQLite's message.
               fs::write_file(d.file("db.sqlite"), std::string(4096, 'x'));
               return std::string("db.sqlite");
             },
             SchemaClassification::UNINSPECTABLE, {}, {}, "DatabaseError: file is not a database"},
        Case{"views_only", [](const auto& d) { return db_with(d, "CREATE VIEW v AS SELECT 1 AS one;"); },
             SchemaClassification::MISSING, {}, {}, {}},
        Case{"tables_without_stamp", [](const auto& d) { return db_with(d, kTables); },
             SchemaClassification::UNSTAMPED, {}, {}, {}},
        Case{"empty_stamp_table", [](const auto& d) { return db_with(d, stamp_sql({})); },
             SchemaClassification::UNSTAMPED, {}, {}, {}},
        Case{"two_stamps", [](const auto& d) { return db_with(d, stamp_sql({C, A})); },
             SchemaClassification::DIVERGENT, {A, C}, C, "Multiple Alembic revisions are stamped."},
        Case{"head", [](const auto& d) { return db_with(d, stamp_sql({C})); },
             SchemaClassification::CURRENT, {C}, C, {}},
        Case{"baseline", [](const auto& d) { return db_with(d, stamp_sql({B})); },
             SchemaClassification::SUPPORTED_ANCESTOR, {B}, C, {}},
        Case{"packaged_before_the_baseline", [](const auto& d) { return db_with(d, stamp_sql({A})); },
             SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, {A}, C, {}},
        Case{"retired", [](const auto& d) { return db_with(d, stamp_sql({"213873fa20b5"})); },
             SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, {"213873fa20b5"}, C, {}},
        Case{"unknown", [](const auto& d) { return db_with(d, stamp_sql({"cc19782adf6c"})); },
             SchemaClassification::FUTURE_OR_UNKNOWN, {"cc19782adf6c"}, C, {}},
        Case{"hot_rollback_journal",
             [](const auto& d) {
               // SQLite has to roll a hot journal back before it can read, and a read-only
               // connection may not. The inspection therefore ends before the stamp is seen, and
               // no revision is expected although the file carries C.
               make_hot_journal_image(d.file("work/w.db"), d.file("db.sqlite"));
               return std::string("db.sqlite");
             },
             SchemaClassification::UNINSPECTABLE, {}, {}, "OperationalError: attempt to write a readonly database"},
        Case{"wal_image_with_data_in_the_log",
             [](const auto& d) {
               // Stamp B exists only in the log, so the expected result proves that the "-wal" was
               // read. Ignoring it would make the database look as if it had no tables.
               make_wal_image(d.file("work/w.db"), d.file("db.sqlite"), stamp_sql({B}));
               return std::string("db.sqlite");
             },
             SchemaClassification::SUPPORTED_ANCESTOR, {B}, C, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SchemaInspection, StampedFileUnderAnInconsistentHistoryRaises) {
  vxl_test::TempDir dir;
  // Both B and C follow A here, so the history has two heads and cannot say which revision is
  // current.
  vxl_test::write_history(dir.file("h"), {{A, {}}, {B, {A}}, {C, {A}}});
  auto policy = si::schema_policy_for("ComponentInventory");
  const std::string location = dir.file("h");
  policy.baseline_revision = A;
  policy.make_config = [location](const core::database::dtos::DbAttributes&) {
    Config config;
    config.set_main_option("script_location", location);
    return config;
  };
  vxl_test::make_database(dir.file("stamped.db"), stamp_sql({B}));
  vxl_test::make_database(dir.file("unstamped.db"), kTables);
  fs::write_file(dir.file("empty.db"), "");

  // The history is at fault and not the file, so this is an exception and not a classification.
  // The calls below succeed under the same policy, because without a stamp there is nothing to
  // compare with the history.
  EXPECT_THROW(si::inspect_schema_with(policy, {"ComponentInventory", dir.file("stamped.db")}),
               si::SchemaPolicyError);
  EXPECT_EQ(si::inspect_schema_with(policy, {"ComponentInventory", dir.file("unstamped.db")}).classification,
            SchemaClassification::UNSTAMPED);
  EXPECT_EQ(si::inspect_schema_with(policy, {"ComponentInventory", dir.file("empty.db")}).classification,
            SchemaClassification::MISSING);
  EXPECT_EQ(si::inspect_schema_with(policy, {"ComponentInventory", dir.file("absent.db")}).classification,
            SchemaClassification::MISSING);
}

TEST(SchemaInspection, UnknownFamilyRaisesBeforeTheFileIsExamined) {
  // The path does not exist either. If the file were examined first, the answer would be a
  // classification of missing and no exception.
  EXPECT_THROW(si::inspect_schema({"Other", "/nonexistent/x.db"}), si::SchemaPolicyError);
}

// ------------------------------------------------- the shipped histories' heads

std::string shipped_sql(const Config& config, const std::string& name) {
  const auto script = core::database::migrations::ScriptDirectory::from_config(config);
  std::string sql;
  for (const auto* revision : script.walk_revisions()) {
    const auto text = revision->texts.find(name);
    if (text != revision->texts.end()) sql += text->second;
  }
  return sql;
}

// Creates a catalog from the packaged upgrade SQL and stamps it with the packaged head, which is
// looked up so that a new revision needs no edit here. The changes run last, after the stamp: the
// file then still claims the head while its tables no longer fit.
std::string catalog_at_head(const vxl_test::TempDir& dir, const std::string& changes = "") {
  const auto head = si::packaged_schema_policy("ComponentCatalog").head_revision;
  const std::string path = dir.file("catalog.db");
  vxl_test::make_database(
      path, shipped_sql(vxl_shared::component_catalog::migrations::get_alembic_config("x.db"), "upgrade_sql") +
                "CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL);"
                "INSERT INTO alembic_version VALUES ('" + head + "');" + changes);
  return path;
}

TEST(ShippedHeads, CatalogCreatedByItsHistoryIsCurrent) {
  vxl_test::TempDir dir;
  // Goes through the packaged policy and not a test one, so the shipped SQL, the head and the
  // catalog's structure check all have to agree for the result to be current.
  const auto inspection = si::inspect_schema({"ComponentCatalog", catalog_at_head(dir)});
  EXPECT_EQ(si::value_of(inspection.classification), "current");
  EXPECT_EQ(inspection.head_revision, si::packaged_schema_policy("ComponentCatalog").head_revision);
  EXPECT_EQ(inspection.detail, std::nullopt);
}

TEST(ShippedHeads, InventoriesCreatedByTheirHistoryAreCurrent) {
  for (const std::string& family : {std::string("ComponentInventory"), std::string("ArrowInventory")}) {
    // A new folder for each family, since both rounds use the name i.db.
    vxl_test::TempDir dir;
    const auto head = si::packaged_schema_policy(family).head_revision;
    const auto config = si::schema_policy_for(family).make_config({family, "x.db"});
    // The SQL text is looked up per family, under "upgrade_sql_" followed by the family name,
    // unlike the catalog's plain "upgrade_sql".
    vxl_test::make_database(dir.file("i.db"), shipped_sql(config, "upgrade_sql_" + family) +
                                                  "CREATE TABLE alembic_version (version_num VARCHAR(32));"
                                                  "INSERT INTO alembic_version VALUES ('" + head + "');");
    const auto inspection = si::inspect_schema({family, dir.file("i.db")});
    EXPECT_EQ(si::value_of(inspection.classification), "current") << family;
    EXPECT_EQ(inspection.revision(), head);
    EXPECT_FALSE(inspection.requires_migration());
  }
}

TEST(ShippedHeads, CatalogStructureCheckRefusesV1Tables) {
  const std::string refusal = "Catalog schema does not match its V2 revision; file preserved.";
  // Three ways to depart from the expected structure: a column too many, a missing table, and a
  // table recreated with only two columns. All three files carry the head's stamp, so only the
  // structure check can tell them from a current catalog.
  for (const std::string& changes : {
           std::string("ALTER TABLE point_spec ADD COLUMN point_size VARCHAR;"),
           std::string("DROP TABLE nock_collar_spec;"),
           std::string("DROP TABLE weight_spec; CREATE TABLE weight_spec (uid BLOB PRIMARY KEY, mdl_uid BLOB);"),
       }) {
    vxl_test::TempDir dir;
    const std::string path = catalog_at_head(dir, changes);
    const auto inspection = si::inspect_schema({"ComponentCatalog", path});
    EXPECT_EQ(si::value_of(inspection.classification), "divergent") << changes;
    EXPECT_EQ(inspection.detail, refusal) << changes;
    sqlite::Connection connection(path, sqlite::OpenMode::read_only);
    // Calling the check directly shows that the inspection passes its text on unchanged as the
    // detail.
    EXPECT_EQ(si::_verify_catalog_v2_structure(connection), refusal);
  }
  vxl_test::TempDir dir;
  // The counterpart: an unaltered catalog gives no text, so the refusals above come from the
  // changes and not from the way the file is built.
  sqlite::Connection connection(catalog_at_head(dir), sqlite::OpenMode::read_only);
  EXPECT_EQ(si::_verify_catalog_v2_structure(connection), std::nullopt);
}

// ---------------------------------------------------------- refusal texts

SchemaInspection make(std::string family, SchemaClassification classification,
                      std::vector<std::string> revisions = {},
                      std::optional<std::string> detail = std::nullopt) {
  // A record made by hand, with no head revision. The path is only text for the messages and no
  // such file is needed, as the functions tested with it work on the record alone.
  return SchemaInspection{std::move(family), "D:/data/x.db", classification, std::move(revisions),
                          std::nullopt, std::move(detail)};
}

TEST(RefusalMessage, GivesTheGuidanceOfEachClassification) {
  // Shared by several of the texts. The known unsupported ancestors and the unstamped catalog have
  // wording of their own without it.
  const std::string kept =
      " The file and its SQLite sidecars were preserved and were not migrated, stamped or replaced.";
  struct Row {
    SchemaInspection inspection;
    std::string text;
  };
  // Classifications with optional parts appear in both forms. Without revisions the text says
  // "none", two revisions are joined by a comma, and a missing detail drops its sentence or its
  // parentheses without leaving a double space. The last two rows are classifications that
  // require_usable lets through; asked for a refusal anyway, the function falls back to a general
  // sentence.
  const std::vector<Row> rows = {
      {make("ArrowInventory", SchemaClassification::FUTURE_OR_UNKNOWN, {"ffffffffffff"}),
       "The Arrow Inventory database at D:/data/x.db uses schema revision ffffffffffff, which this version "
       "of Vexlo does not recognize. It was probably created or upgraded by a newer release." + kept +
           " Install the newer release that created it, or choose a different database. Automatic "
           "downgrade is not supported."},
      {make("ArrowInventory", SchemaClassification::FUTURE_OR_UNKNOWN),
       "The Arrow Inventory database at D:/data/x.db uses schema revision none, which this version "
       "of Vexlo does not recognize. It was probably created or upgraded by a newer release." + kept +
           " Install the newer release that created it, or choose a different database. Automatic "
           "downgrade is not supported."},
      {make("ComponentInventory", SchemaClassification::DIVERGENT, {A, C}, "Multiple Alembic revisions are stamped."),
       "The Component Inventory database at D:/data/x.db (schema revision a0000000000a, c0000000000c) is "
       "not on this release's supported migration path. Multiple Alembic revisions are stamped." + kept +
           " Contact support with the file."},
      {make("ComponentInventory", SchemaClassification::DIVERGENT, {A}),
       "The Component Inventory database at D:/data/x.db (schema revision a0000000000a) is not on this "
       "release's supported migration path." + kept + " Contact support with the file."},
      {make("ArrowInventory", SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, {"213873fa20b5"}),
       "The Arrow Inventory database at D:/data/x.db (schema revision 213873fa20b5) is not supported. "
       "This database predates the supported Desktop v2 baseline and cannot be upgraded automatically. "
       "The file was preserved. Keep the file and its sidecars, export it with the release that created "
       "it if possible, and contact support. Do not stamp or delete the old database."},
      {make("ComponentCatalog", SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, {"3cb83f7372aa"}),
       "The Component Catalog database at D:/data/x.db (schema revision 3cb83f7372aa) is not supported. "
       "This catalog predates Shared v2.0.0's baseline. The file was preserved. Export it with the previous "
       "desktop as a V1 CSV/JSON bundle, back up catalog and inventory, then create a separate V2 catalog "
       "and import the bundle. Do not stamp or delete the old database."},
      {make("ComponentCatalog", SchemaClassification::UNSTAMPED),
       "Unversioned catalog preserved at D:/data/x.db; export with the previous desktop and import a "
       "versioned portable bundle."},
      {make("ArrowInventory", SchemaClassification::UNSTAMPED),
       "The Arrow Inventory database at D:/data/x.db contains tables but no Alembic version." + kept +
           " Contact support; only stamp it after its schema has been confirmed to match a supported "
           "revision."},
      {make("ArrowInventory", SchemaClassification::UNINSPECTABLE, {}, "Path is not a file."),
       "The Arrow Inventory database at D:/data/x.db could not be inspected (Path is not a file.)." + kept +
           " Check that the file and its folder are readable and writable and the drive is available, then "
           "try again or contact support."},
      {make("ArrowInventory", SchemaClassification::UNINSPECTABLE),
       "The Arrow Inventory database at D:/data/x.db could not be inspected." + kept +
           " Check that the file and its folder are readable and writable and the drive is available, then "
           "try again or contact support."},
      {make("ComponentCatalog", SchemaClassification::MISSING),
       "The Component Catalog database at D:/data/x.db cannot be opened safely."},
      {make("ComponentCatalog", SchemaClassification::CURRENT, {"cc19782adf6c"}),
       "The Component Catalog database at D:/data/x.db cannot be opened safely."},
  };
  for (const Row& row : rows) EXPECT_EQ(si::refusal_message(row.inspection), row.text);
  // The family is looked up even where the general sentence would do, so an unknown one raises for
  // any of these texts.
  EXPECT_THROW(si::refusal_message(make("Other", SchemaClassification::MISSING)), si::SchemaPolicyError);
}

TEST(RequireUsable, PassesUsableInspectionsAndRefusesTheRest) {
  const auto missing = make("ArrowInventory", SchemaClassification::MISSING);
  // Equal addresses show that the argument itself is returned and not a copy. The result therefore
  // lives only as long as the inspection passed in.
  EXPECT_EQ(&si::require_usable(missing), &missing);
  const auto ancestor = make("ArrowInventory", SchemaClassification::SUPPORTED_ANCESTOR, {B});
  // Usable does not mean up to date: a supported ancestor passes, and the caller still has to ask
  // whether a migration is required.
  EXPECT_TRUE(si::require_usable(ancestor).requires_migration());

  const auto unstamped = make("ArrowInventory", SchemaClassification::UNSTAMPED);
  // The exception carries both the finished text and the whole inspection, so a handler can show
  // the one and decide by the other without opening the file again.
  try {
    si::require_usable(unstamped);
    FAIL();
  } catch (const si::UnsupportedDatabaseSchemaError& e) {
    EXPECT_EQ(e.message(), si::refusal_message(unstamped));
    EXPECT_EQ(e.inspection(), unstamped);
    EXPECT_STREQ(e.type_name(), "UnsupportedDatabaseSchemaError");
  }
  // The refusal text cannot be built for an unknown family, so the policy error comes out in place
  // of the schema error.
  EXPECT_THROW(si::require_usable(make("Other", SchemaClassification::DIVERGENT)), si::SchemaPolicyError);
}

TEST(SchemaInspectionRecord, DerivedProperties) {
  // There is a single revision only when exactly one stamp was found. With two, the answer is
  // empty instead of the first of them.
  EXPECT_EQ(make("ArrowInventory", SchemaClassification::DIVERGENT, {A, C}).revision(), std::nullopt);
  EXPECT_EQ(make("ArrowInventory", SchemaClassification::CURRENT, {C}).revision(), C);
  // This loop and the next between them cover the eight classifications used in these tests, three
  // usable and five not.
  for (const auto c : {SchemaClassification::MISSING, SchemaClassification::CURRENT,
                       SchemaClassification::SUPPORTED_ANCESTOR}) {
    EXPECT_TRUE(si::is_usable(c));
  }
  for (const auto c : {SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, SchemaClassification::FUTURE_OR_UNKNOWN,
                       SchemaClassification::DIVERGENT, SchemaClassification::UNSTAMPED,
                       SchemaClassification::UNINSPECTABLE}) {
    EXPECT_FALSE(si::is_usable(c));
  }
  EXPECT_EQ(si::value_of(SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR), "known_unsupported_ancestor");
}

// --------------------------------------------------------------- the URI

TEST(SqliteRoUri, EncodesTheResolvedPathAndOpensIt) {
  vxl_test::TempDir dir;
#ifdef _WIN32
  const std::string name = "a b#c%e \xc3\xa9";  // "?" cannot be in a Windows name
  const std::string encoded = "/a%20b%23c%25e%20%C3%A9/x.db?mode=ro";
#else
  // A bare "#" or "?" would end the path part of the URI, and a bare "%" would start an escape.
  // The accented letter is two bytes in UTF-8, each encoded by itself: c3 a9 becomes %C3%A9.
  const std::string name = "a b#c?d%e \xc3\xa9";
  const std::string encoded = "/a%20b%23c%3Fd%25e%20%C3%A9/x.db?mode=ro";
#endif
  const std::string folder = dir.file(name);
  fs::make_directory(folder);
  const std::string path = fs::join(folder, "x.db");
  vxl_test::make_database(path, kTables);

  const std::string uri = si::sqlite_ro_uri(path);
  // Three slashes: an empty host followed by an absolute path. The temporary folder in the middle
  // varies, so only the start and the end are compared.
  EXPECT_TRUE(uri.starts_with("file:///")) << uri;
  EXPECT_TRUE(uri.ends_with(encoded)) << uri;
  EXPECT_EQ(uri.find('\\'), std::string::npos);

  // Opening the URI is the real proof of the encoding, since SQLite has to decode it back to the
  // folder just made and find the one table there.
  sqlite::Connection connection = sqlite::Connection::open_read_only_uri(uri);
  EXPECT_EQ(connection.query_column("SELECT name FROM sqlite_master WHERE type='table'").size(), 1u);
  try {
    // The row fits the table, so the failure comes from mode=ro and not from the statement.
    connection.execute("INSERT INTO arrow_set VALUES (x'00', 'n')");
    FAIL();
  } catch (const sqlite::SqliteError& e) {
    EXPECT_STREQ(e.type_name(), "OperationalError");
  }
}

TEST(SqliteRoUri, NeverCreatesTheFile) {
  vxl_test::TempDir dir;
  EXPECT_THROW(sqlite::Connection::open_read_only_uri(si::sqlite_ro_uri(dir.file("absent.db"))),
               sqlite::SqliteError);
  // The folder has to stay empty too, as a failed open must leave neither a database nor a sidecar
  // behind.
  EXPECT_TRUE(vxl_test::folder_contents(dir.path()).empty());
}

TEST(SqliteRoUri, RelativePathIsMadeAbsolute) {
  // The file need not exist for its URI to be built. What precedes the name depends on the working
  // directory, so it is not compared.
  const std::string uri = si::sqlite_ro_uri("relative-name.db");
  EXPECT_TRUE(uri.starts_with("file:///")) << uri;
  EXPECT_TRUE(uri.ends_with("/relative-name.db?mode=ro")) << uri;
}

// The database file itself is never created, as the answer depends on its sidecars alone. Files
// are added step by step, so each check also covers those before it: a filled "-shm" does not
// count, an empty "-wal" does not either, and one byte in the "-journal" is enough.
TEST(NonEmptySidecar, AnswersForWalAndJournal) {
  vxl_test::TempDir dir;
  const std::string db = dir.file("x.db");
  EXPECT_FALSE(si::_has_nonempty_sidecar(db));
  fs::write_file(db + "-shm", "shared memory");
  EXPECT_FALSE(si::_has_nonempty_sidecar(db));
  fs::write_file(db + "-wal", "");
  EXPECT_FALSE(si::_has_nonempty_sidecar(db));
  fs::write_file(db + "-journal", "j");
  EXPECT_TRUE(si::_has_nonempty_sidecar(db));
}

}  // namespace

namespace {

// Reports a refusal by the system as false, because some systems, such as Windows without the
// needed privilege, do not let an ordinary user create links. Other exceptions still fail the
// test. Windows also distinguishes links to folders from links to files, hence the flag.
bool try_symlink(const std::string& target, const std::string& link, bool is_directory) {
  try {
    fs::create_symlink(target, link, is_directory);
    return true;
  } catch (const core::utils::OSError&) {
    return false;
  }
}

TEST(SchemaInspectionLinks, LinksAreFollowedAndTheUriNamesTheTarget) {
  vxl_test::TempDir dir;
  fs::make_directory(dir.file("real"));
  const std::string target = fs::join(dir.file("real"), "x.db");
  vxl_test::make_database(target, stamp_sql({"213873fa20b5"}));
  // The link is to the folder and not to the file, so resolving only the last part of the path
  // would not be enough.
  if (!try_symlink(dir.file("real"), dir.file("linked"), true)) {
    GTEST_SKIP() << "symbolic links cannot be created here";
  }
  const std::string through_link = fs::join(dir.file("linked"), "x.db");
  const std::string uri = si::sqlite_ro_uri(through_link);
  // The URI has the link resolved, while the inspection below keeps the path as the caller gave
  // it. Messages built from db_path thus show the name the user knows.
  EXPECT_TRUE(uri.ends_with("/real/x.db?mode=ro")) << uri;

  const auto inspection = si::inspect_schema({"ComponentInventory", through_link});
  EXPECT_EQ(si::value_of(inspection.classification), "known_unsupported_ancestor");
  EXPECT_EQ(inspection.db_path, through_link);  // as passed, not resolved

  // A link to nothing is an absent path.
  ASSERT_TRUE(try_symlink(dir.file("nowhere.db"), dir.file("dangling.db"), false));
  // Links were shown to work above, so failing to create this one is an error and no reason to
  // skip. The link itself exists, and only following it reveals that there is no file.
  EXPECT_EQ(si::value_of(si::inspect_schema({"ComponentInventory", dir.file("dangling.db")}).classification),
            "missing");
}

}  // namespace

namespace {

TEST_F(SchemaInspectionFiles, FailingStructureCheckIsUninspectableWithTheStampKept) {
  vxl_test::TempDir dir;
  const std::string path = dir.file("x.db");
  // Stamped with the head, so that the inspection gets as far as verify_current, which is replaced
  // three times below.
  vxl_test::make_database(path, stamp_sql({C}));

  policy_.verify_current = [](sqlite::Connection&) -> std::optional<std::string> {
    throw sqlite::SqliteError(SQLITE_CORRUPT, "database disk image is malformed");
  };
  const auto inspection = si::inspect_schema_with(policy_, {"ArrowInventory", path});
  EXPECT_EQ(si::value_of(inspection.classification), "uninspectable");
  // The stamp was read before the check failed and is kept along with the head. The hot journal
  // case differs: there the error comes before any stamp is read, and both stay empty.
  EXPECT_EQ(inspection.revisions, std::vector<std::string>{C});
  EXPECT_EQ(inspection.head_revision, C);
  EXPECT_EQ(inspection.detail, "DatabaseError: database disk image is malformed");

  // A text returned by the check becomes the detail as it is. Only a thrown SQLite error gets its
  // type name in front.
  policy_.verify_current = [](sqlite::Connection&) -> std::optional<std::string> { return "Mismatch."; };
  EXPECT_EQ(si::inspect_schema_with(policy_, {"ArrowInventory", path}).detail, "Mismatch.");

  // The engine running out of memory is no verdict on the file.
  policy_.verify_current = [](sqlite::Connection&) -> std::optional<std::string> {
    throw sqlite::SqliteError(SQLITE_NOMEM, "out of memory");
  };
  // The error has to reach the caller. Reported as uninspectable, a passing shortage of memory
  // would look like a damaged database.
  EXPECT_THROW(si::inspect_schema_with(policy_, {"ArrowInventory", path}), sqlite::SqliteError);
}

}  // namespace
