// The migration runner on the shipped histories and on histories the tests
// write, over real SQLite files.

#include "core/database/migrations/command.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/database/alembic/upgrade_to_head.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools/ensure_master_schema.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/definitions.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "support/family_databases.hpp"
#include "support/scratch_dir.hpp"
#include "support/written_history.hpp"
#include "vxl_shared/component_catalog/migrations/upgrade_to_head.hpp"

namespace {

namespace fs = core::platform::fs;
namespace command = core::database::migrations::command;
namespace sqlite = core::database::sqlite;
namespace si = core::database::tools::schema_inspection;
namespace backup = core::database::tools::ensure_master_schema::detail;
using test_support::ScratchDir;
using vxl_test::WrittenHistory;
using vxl_test::WrittenRevision;

// Runs a query on a read-only connection of its own and returns the column as texts, with "NULL"
// for a null. Being a separate connection, it sees only what the migration has committed.
std::vector<std::string> column(const std::string& path, const std::string& sql) {
  sqlite::Connection c(path, sqlite::OpenMode::read_only);
  std::vector<std::string> out;
  for (auto& v : c.query_column(sql)) out.push_back(v.value_or("NULL"));
  return out;
}

// Digests of the tables in a file. Tests take them before and after a run and compare them to show
// that the content is unchanged.
backup::TableDigests digests(const std::string& path) {
  sqlite::Connection c(path, sqlite::OpenMode::read_only);
  return backup::_table_digests(c);
}

// Opens with read_write_create, so a mistyped path would create a new file and not report an
// error. The tests here call it on databases that already exist.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite::Connection c(path, sqlite::OpenMode::read_write_create);
  c.execute(sql);
}

TEST(RunnerShippedHistories, FreshInventoriesReachCurrent) {
  ScratchDir dir;
  for (const char* family : {"ComponentInventory", "ArrowInventory"}) {
    SCOPED_TRACE(family);
    const std::string path = dir.path(std::string(family) + ".db");
    // The file does not exist yet, so the family's history runs from its root on an empty
    // database.
    core::database::alembic::upgrade_to_head({family, path});
    const si::SchemaInspection inspection = si::inspect_schema({family, path});
    EXPECT_EQ(inspection.classification, si::SchemaClassification::CURRENT);
    EXPECT_EQ(column(path, "SELECT version_num FROM alembic_version"),
              std::vector<std::string>{vxl_test::head_revision(family)});
    // The runner sets no PRAGMA: the file keeps the rollback journal.
    EXPECT_EQ(column(path, "PRAGMA journal_mode"), std::vector<std::string>{"delete"});
    // sqlite_master keeps the text of the CREATE statement, so this pins the wording of the
    // version table and not just its columns.
    EXPECT_EQ(column(path, "SELECT sql FROM sqlite_master WHERE name='alembic_version'"),
              std::vector<std::string>{std::string(command::VERSION_TABLE_DDL)});
    // Upgrading again changes nothing.
    const auto before = digests(path);
    core::database::alembic::upgrade_to_head({family, path});
    EXPECT_EQ(digests(path), before);
  }
}

TEST(RunnerShippedHistories, FreshCatalogReachesCurrent) {
  ScratchDir dir;
  const std::string path = dir.path("catalog.db");
  vxl_shared::component_catalog::migrations::upgrade_to_head(path);
  const si::SchemaInspection inspection = si::inspect_schema({"ComponentCatalog", path});
  EXPECT_EQ(inspection.classification, si::SchemaClassification::CURRENT);
  EXPECT_EQ(column(path, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{vxl_test::head_revision("ComponentCatalog")});
}

TEST(RunnerShippedHistories, StampRecordsTheHeadAndNothingElse) {
  ScratchDir dir;
  const std::string path = dir.path("inventory.db");
  vxl_test::make_family_database(path, "ArrowInventory", vxl_test::DatabaseState::unstamped);
  const auto tables = column(path, "SELECT name FROM sqlite_master ORDER BY name");
  command::stamp(core::database::alembic::get_alembic_config({"ArrowInventory", path}), "head");
  EXPECT_EQ(column(path, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{vxl_test::head_revision("ArrowInventory")});
  auto after = column(path, "SELECT name FROM sqlite_master ORDER BY name");
  // Takes out the two objects a stamp adds, the version table and the index SQLite makes for its
  // key. The rest must equal the earlier list, which was sorted the same way.
  std::erase(after, "alembic_version");
  std::erase(after, "sqlite_autoindex_alembic_version_1");
  EXPECT_EQ(after, tables);
  // Every row replaced, even rows the history does not know.
  run_sql(path, "INSERT INTO alembic_version VALUES ('x1'), ('x2')");
  // The version table now holds three rows, the head and two unknown ones. Stamping must not try
  // to find x1 or x2 in the history, and must leave the head alone in the table.
  command::stamp(core::database::alembic::get_alembic_config({"ArrowInventory", path}), "head");
  EXPECT_EQ(column(path, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{vxl_test::head_revision("ArrowInventory")});
}

// Base for tests that write their own histories. Each history gets its own folder, and the
// histories of a test can run one after another on the database at `db`, which does not exist
// until something creates it.
class WrittenHistories : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Initialized from dir, so it must stay declared after it.
  std::string db = dir.path("data/inventory.db");

  // Creates the folder only: SQLite can create a missing file but not the folder it belongs in.
  void SetUp() override { fs::make_directories(dir.path("data")); }

  // `database` ends up in the name a revision declares its SQL under, upgrade_sql_Inv by default.
  // An empty name gives the plain upgrade_sql of the catalog shape.
  WrittenHistory history(std::vector<WrittenRevision> revisions, std::string database = "Inv",
                         bool with_env = true) {
    // Static, so that the number keeps rising and two histories in one test never share a folder.
    static int n = 0;
    return WrittenHistory(dir.path("history" + std::to_string(++n)), std::move(database),
                          std::move(revisions), with_env);
  }
};

// The root of the chain most tests build on. The fields are the revision, its parent, its SQL and
// a last one that only the "not a text" case sets, to declare something other than SQL text.
const WrittenRevision kFirst{"aaaa00000001", std::nullopt,
                             "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);", std::nullopt};
// The child of kFirst. SQLite accepts a new NOT NULL column only with a default that is not null,
// and rows already present read as 0.
const WrittenRevision kSecond{"bbbb00000002", "aaaa00000001",
                              "ALTER TABLE item ADD COLUMN qty INTEGER NOT NULL DEFAULT 0;\n"
                              "CREATE INDEX ix_item_qty ON item (qty);",
                              std::nullopt};

TEST_F(WrittenHistories, AnAncestorMigratesParentsFirst) {
  const WrittenHistory first = history({kFirst});
  command::upgrade(first.config(db), "head");
  run_sql(db, "INSERT INTO item (name) VALUES ('arrow')");
  EXPECT_EQ(column(db, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{"aaaa00000001"});

  const WrittenRevision third{"cccc00000003", "bbbb00000002",
                              "UPDATE item SET qty = qty + 5;", std::nullopt};
  // Listed with the newest revision first, so the order must come from the parent links. The
  // stamped aaaa00000001 is not run again, or its CREATE TABLE would fail. The second revision
  // then gives the arrow qty 0, and the third makes it 0 + 5 = 5.
  const WrittenHistory three = history({third, kFirst, kSecond});
  command::upgrade(three.config(db), "head");
  EXPECT_EQ(column(db, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{"cccc00000003"});
  EXPECT_EQ(column(db, "SELECT name || ':' || qty FROM item"), std::vector<std::string>{"arrow:5"});
}

TEST_F(WrittenHistories, TheCatalogShapeTakesTheMainAddressAndUpgradeSql) {
  const WrittenHistory h = history({kFirst, kSecond}, "");
  command::upgrade(h.config(db), "head");
  EXPECT_EQ(column(db, "SELECT version_num FROM alembic_version"),
            std::vector<std::string>{"bbbb00000002"});
}

TEST_F(WrittenHistories, AFailingSecondRevisionLeavesTheContentUnchanged) {
  command::upgrade(history({kFirst}).config(db), "head");
  run_sql(db, "INSERT INTO item (name) VALUES ('arrow'), ('nock')");
  const auto before = digests(db);
  // The ALTER succeeds and the INSERT into a missing table then fails, so the revision stops
  // halfway with a change to undo.
  const WrittenRevision failing{"bbbb00000002", "aaaa00000001",
                                "ALTER TABLE item ADD COLUMN qty INTEGER;\nINSERT INTO missing VALUES (1);",
                                std::nullopt};
  const WrittenRevision third{"cccc00000003", "bbbb00000002", "SELECT 1;", std::nullopt};
  EXPECT_THROW(command::upgrade(history({kFirst, failing, third}).config(db), "head"),
               sqlite::SqliteError);
  EXPECT_EQ(digests(db), before);
  // The two columns are id and name; the qty added before the failure is gone again.
  EXPECT_EQ(column(db, "SELECT count(*) FROM pragma_table_info('item')"), std::vector<std::string>{"2"});

  // From nothing: the first revision's table and the version table are rolled back too.
  const std::string fresh = dir.path("data/fresh.db");
  EXPECT_THROW(command::upgrade(history({kFirst, failing}).config(fresh), "head"), sqlite::SqliteError);
  // The file itself may remain, but its schema is empty: no item table and no version table.
  EXPECT_EQ(column(fresh, "SELECT count(*) FROM sqlite_master"), std::vector<std::string>{"0"});
}

TEST_F(WrittenHistories, AnInterruptBetweenRevisionsLeavesTheOldRevision) {
  command::upgrade(history({kFirst}).config(db), "head");
  const auto before = digests(db);
  // Requested before the upgrade starts, so it is already pending when the runner looks for an
  // interrupt.
  core::platform::request_interrupt();
  bool interrupted = false;
  try {
    command::upgrade(history({kFirst, kSecond}).config(db), "head");
  } catch (const core::platform::Interrupted&) {
    interrupted = true;
  }
  // The request does not belong to an object of this test, so it is cleared at once. Left pending,
  // it could stop an upgrade in a later test.
  core::platform::clear_interrupt();
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(digests(db), before);
}

TEST_F(WrittenHistories, RefusesWhatItCannotRun) {
  command::upgrade(history({kFirst}).config(db), "head");
  const auto before = digests(db);
  // A second child of aaaa00000001 beside kSecond, which leaves the history with two heads.
  const WrittenRevision other_head{"dddd00000004", "aaaa00000001", "SELECT 1;", std::nullopt};

  struct Case {
    const char* name;
    std::vector<WrittenRevision> revisions;
    bool with_env;
    const char* stamp;  // replaces the stamped revision first, when given
    // Looked for inside the message, so a case need not spell out the parts that vary, such as
    // paths.
    std::string message_part;
  };
  const std::vector<Case> cases = {
      {"two heads", {kFirst, kSecond, other_head}, true, nullptr, " has 2 heads; exactly one is required"},
      {"unknown stamp", {kFirst, kSecond}, true, "ffff0000000f",
       "Can't locate revision identified by 'ffff0000000f'"},
      {"no env.py", {kFirst, kSecond}, false, nullptr, "Can't find Python file "},
      {"no declaration",
       {kFirst, {"bbbb00000002", "aaaa00000001", std::nullopt, std::nullopt}},
       true, nullptr, "Revision bbbb00000002 ("},
      {"not a text", {kFirst, {"bbbb00000002", "aaaa00000001", std::nullopt, "42"}}, true, nullptr,
       "declares upgrade_sql_Inv, but not as a text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.stamp) run_sql(db, std::string("UPDATE alembic_version SET version_num='") + c.stamp + "'");
    // Taken after the optional change of the stamp, so the comparison below measures only what the
    // refused upgrade did.
    const auto stamped = digests(db);
    try {
      command::upgrade(history(c.revisions, "Inv", c.with_env).config(db), "head");
      ADD_FAILURE() << "upgrade ran";
    } catch (const command::CommandError& e) {
      EXPECT_NE(e.message().find(c.message_part), std::string::npos) << e.message();
    }
    EXPECT_EQ(digests(db), stamped);
    // Puts the first stamp back, so that the next case starts from the same file and the final
    // comparison with `before` can hold.
    if (c.stamp) run_sql(db, "UPDATE alembic_version SET version_num='aaaa00000001'");
  }
  EXPECT_EQ(digests(db), before);

  // The version table now names both aaaa00000001 and its child. The history knows both, and the
  // upgrade still refuses two current revisions.
  run_sql(db, "INSERT INTO alembic_version VALUES ('bbbb00000002')");
  EXPECT_THROW(command::upgrade(history({kFirst, kSecond}).config(db), "head"), command::CommandError);
}

TEST_F(WrittenHistories, WaitsForAWriterThatHoldsTheDatabase) {
  command::upgrade(history({kFirst}).config(db), "head");
  sqlite::Connection writer(db, sqlite::OpenMode::read_write);
  // BEGIN IMMEDIATE takes SQLite's write lock straight away, so the upgrade cannot write until
  // this transaction ends.
  writer.execute("BEGIN IMMEDIATE; INSERT INTO item (name) VALUES ('late');");
  // Commits after 800 ms while the main thread is inside the upgrade, which must wait that long
  // and not give up on a locked database.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    writer.execute("COMMIT");
  });
  try {
    command::upgrade(history({kFirst, kSecond}).config(db), "head");
  } catch (...) {
    // Destroying a std::thread that has not been joined ends the program, so it is joined before
    // the exception moves on.
    commit.join();
    throw;
  }
  commit.join();
  EXPECT_EQ(column(db, "SELECT version_num FROM alembic_version"), std::vector<std::string>{"bbbb00000002"});
  // The writer's row is kept, and the column added by kSecond gives it the default of 0.
  EXPECT_EQ(column(db, "SELECT name || ':' || qty FROM item"), std::vector<std::string>{"late:0"});
}

TEST_F(WrittenHistories, TwoHeadsAreRefusedBeforeAFileIsCreated) {
  // A second root without a link to kFirst. Each of the two is the end of its own line, so the
  // history has two heads.
  const WrittenRevision other_root{"eeee00000005", std::nullopt, "SELECT 1;", std::nullopt};
  try {
    command::stamp(history({kFirst, other_root}).config(db), "head");
    FAIL() << "stamped";
  } catch (const command::CommandError& e) {
    EXPECT_NE(e.message().find("has 2 heads"), std::string::npos);
  }
  // The history has to be checked before the database is opened, since a connection that may
  // create files would leave one behind.
  EXPECT_FALSE(fs::lstat_if_exists(db));
}

}  // namespace
