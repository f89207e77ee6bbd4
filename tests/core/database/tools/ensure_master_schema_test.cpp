// The master-schema lifecycle over real files and two-revision histories
// written by the tests: both decision tables, the event sequences and the
// failure paths, with what each leaves in the folder.

#include "core/database/tools/ensure_master_schema.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/database.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools.hpp"
#include "core/database/workspace.hpp"
#include "core/logging/facility.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/utils/text.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"
#include "support/written_history.hpp"

namespace {

namespace fs = core::platform::fs;
namespace ems = core::database::tools::ensure_master_schema;
namespace detail = ems::detail;
namespace si = core::database::tools::schema_inspection;
namespace sqlite = core::database::sqlite;
using core::database::dtos::DbAttributes;
using si::SchemaClassification;
using test_support::ScratchDir;
using vxl_test::WrittenHistory;
using vxl_test::WrittenRevision;

// Captured messages are filtered by this logger name, so events from other loggers do not enter
// the expected sequences.
constexpr const char* kLogger = "vxl.core.database.tools.ensure_master_schema";
constexpr const char* kInventory = "ComponentInventory";
constexpr const char* kCatalog = "ComponentCatalog";
constexpr const char* A = "aaaa00000001";  // the baseline
constexpr const char* B = "bbbb00000002";  // the head
// Listed as known but unsupported in each policy, and part of neither written history.
constexpr const char* kRetired = "0ld000000000";

const std::string kSqlA =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT NOT NULL);\n"
    "CREATE TABLE pair (a INTEGER, b INTEGER);";
// SQLite refuses to add a NOT NULL column without a default that is not null, and the rows already
// in the table take that default.
const std::string kSqlB = "ALTER TABLE item ADD COLUMN qty INTEGER NOT NULL DEFAULT 0;";
// The insert names only the name column, so the same rows fit the table both before and after
// kSqlB.
const std::string kRows = "INSERT INTO item (name) VALUES ('arrow'), ('nock'), ('vane');"
                          "INSERT INTO pair VALUES (1, 9), (2, 8), (3, 7);";

// Each revision becomes one row. One row is a normal stamp; two rows, as in {A, B}, are how the
// tests make a DIVERGENT database.
std::string stamp_sql(const std::vector<std::string>& revisions) {
  std::string sql =
      "CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
      "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num));";
  for (const auto& r : revisions) sql += "INSERT INTO alembic_version VALUES ('" + r + "');";
  return sql;
}

// Creates the file when it is absent. The connection closes on return, so the code under test does
// not find a handle of the test's still open.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite::Connection c(path, sqlite::OpenMode::read_write_create);
  c.execute(sql);
}

// Writes a database in the given state (MISSING: a zero-byte file).
void make_state(const std::string& path, SchemaClassification state) {
  switch (state) {
    case SchemaClassification::MISSING: fs::write_file(path, ""); return;
    // The SQL of both revisions is run before B is stamped, so the columns agree with the stamp.
    case SchemaClassification::CURRENT: run_sql(path, kSqlA + kSqlB + kRows + stamp_sql({B})); return;
    case SchemaClassification::SUPPORTED_ANCESTOR: run_sql(path, kSqlA + kRows + stamp_sql({A})); return;
    case SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR:
      run_sql(path, kSqlA + kRows + stamp_sql({kRetired}));
      return;
    case SchemaClassification::FUTURE_OR_UNKNOWN:
      // This revision is in neither the history nor the retired list, which sets it apart from the
      // case above.
      run_sql(path, kSqlA + kRows + stamp_sql({"ffff0000000f"}));
      return;
    case SchemaClassification::DIVERGENT: run_sql(path, kSqlA + kRows + stamp_sql({A, B})); return;
    case SchemaClassification::UNSTAMPED: run_sql(path, kSqlA + kRows); return;
    case SchemaClassification::UNINSPECTABLE:
      // The file is not empty and does not start with SQLite's header, so it cannot be opened as a
      // database; a zero-byte file would count as MISSING instead.
      fs::write_file(path, std::string(4096, 'x'));
      return;
  }
}

// The first word of each message: the event names in order.
std::vector<std::string> events(const vxl_test::ScopedLogCapture& capture) {
  std::vector<std::string> out;
  // For a message without a space, find gives npos and substr keeps the whole text.
  for (const std::string& m : capture.messages(kLogger)) out.push_back(m.substr(0, m.find(' ')));
  return out;
}

// Reads the stamps in sorted order through a read-only connection. The values can be dereferenced
// because version_num is NOT NULL; a database without the version table makes the query throw.
std::vector<std::string> stamped(const std::string& path) {
  sqlite::Connection c(path, sqlite::OpenMode::read_only);
  std::vector<std::string> out;
  for (auto& v : c.query_column("SELECT version_num FROM alembic_version ORDER BY 1")) out.push_back(*v);
  return out;
}

// Compares databases by what their tables hold. Tests use it where a file was backed up or
// restored, because equal contents do not require equal file bytes; where a file must be left
// alone they compare the bytes.
detail::TableDigests digests(const std::string& path) {
  sqlite::Connection c(path, sqlite::OpenMode::read_only);
  return detail::_table_digests(c);
}

// The names in a folder that contain `part`.
std::vector<std::string> names_with(const std::string& folder, std::string_view part) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : test_support::file_tree(folder)) {
    // The match may be anywhere in the name, so ".backup-" finds the backups of the master and of
    // the working copy alike. A test that wants one of them passes the longer name.
    if (name.find(part) != std::string::npos) out.push_back(name);
  }
  return out;
}

// Holds one scratch folder with a master path and a working-copy path, plus a policy for each
// family. A test puts files into the wanted state, may swap the head's SQL or set before_run, and
// then calls ensure(), which reaches the written histories through lookup.
class Lifecycle : public ::testing::Test {
 protected:
  // Must stay the first member: the paths below are built from it in order of declaration, and it
  // is destroyed after everything that uses the folder.
  ScratchDir dir;
  std::string folder = dir.path("data");
  std::string master = dir.path("data/inventory.db");
  // Only the master's path is passed to ensure(); the working copy is found beside it,
  // inventory.work.sqlite for inventory.db. A test that reassigns master leaves this path as it
  // was.
  std::string work = dir.path("data/inventory.work.sqlite");
  // The transparent comparator lets lookup search with a string_view without building a string.
  std::map<std::string, si::SchemaFamilyPolicy, std::less<>> policies;
  // Owns the histories that the policies point to. It only grows, so pointers captured earlier
  // stay valid and each new history gets a folder number of its own.
  std::vector<std::unique_ptr<WrittenHistory>> histories;
  // Runs in make_config for a real database path (not the inspection's
  // placeholder): the moment just before the runner starts.
  std::function<void(const DbAttributes&)> before_run;

  // Returns a reference into the policies map, which use_head_sql empties, so the head's SQL must
  // be changed before a policy is fetched and not while one is in use.
  ems::PolicyLookup lookup = [this](std::string_view family) -> const si::SchemaFamilyPolicy& {
    const auto it = policies.find(family);
    if (it == policies.end()) throw si::SchemaPolicyError("No policy for this test family");
    return it->second;
  };

  void SetUp() override {
    fs::make_directories(folder);
    use_head_sql(kSqlB);
  }

  // Both families' histories: A, then B with `head_sql`.
  void use_head_sql(const std::string& head_sql) {
    // emplace does not replace an existing key, so without this clear a second call would silently
    // keep the old head SQL.
    policies.clear();
    for (const char* family : {kInventory, kCatalog}) {
      // One side is made a string so that the texts are compared and not the pointers.
      const std::string database = family == std::string(kCatalog) ? "" : family;
      // The number in the folder name is the count before the insertion: SetUp makes history0 and
      // history1, and a test that calls this again gets history2 and history3.
      histories.push_back(std::make_unique<WrittenHistory>(
          dir.path("history" + std::to_string(histories.size())), database,
          std::vector<WrittenRevision>{{A, std::nullopt, kSqlA, std::nullopt},
                                       {B, std::string(A), head_sql, std::nullopt}}));
      // Growth of the vector moves the owning pointers but not the histories, so this raw pointer
      // can be kept in the lambda.
      const WrittenHistory* history = histories.back().get();
      policies.emplace(family, si::SchemaFamilyPolicy{
                                   .family = family,
                                   .display_name = family,
                                   .baseline_revision = A,
                                   .make_config =
                                       [this, history](const DbAttributes& attrs) {
                                         // Inspection asks for a configuration with the
                                         // placeholder path; without this check the hook would
                                         // already fire then, before any backup exists.
                                         if (attrs.db_path != si::PLACEHOLDER_DB && before_run) {
                                           before_run(attrs);
                                         }
                                         return history->config(attrs.db_path);
                                       },
                                   .additional_supported_sources = {},
                                   .known_unsupported_revisions = {kRetired},
                                   .verify_current = {},
                                   .unsupported_ancestor_guidance = "Keep the file.",
                               });
    }
  }

  // Reads master at the time of the call, so a test may point it elsewhere first. The default
  // option is the strict one, under which an unstamped database is refused.
  ems::SchemaState ensure(const char* family = kInventory, std::string_view option = "raise") {
    return ems::ensure_master_schema(DbAttributes{family, master}, option, lookup);
  }
};

// States refused under either option. UNSTAMPED is left out because its outcome depends on the
// option and the family.
const std::vector<SchemaClassification> kRefused = {
    SchemaClassification::KNOWN_UNSUPPORTED_ANCESTOR, SchemaClassification::FUTURE_OR_UNKNOWN,
    SchemaClassification::DIVERGENT, SchemaClassification::UNINSPECTABLE};

TEST_F(Lifecycle, MissingMasterIsCreatedAtHead) {
  // Neither new nor deeper exists yet, so the call has to create the parent folders as well.
  master = dir.path("data/new/deeper/inventory.db");
  vxl_test::ScopedLogCapture capture;
  EXPECT_EQ(ensure(), ems::SchemaState::CURRENT);
  EXPECT_EQ(stamped(master), std::vector<std::string>{B});
  // There is nothing to back up, so the upgrade is announced by begin and neither backup_created
  // nor migration.success appears.
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                                       "db.migration.begin", "db.schema.ensure_success"}));
  const auto messages = capture.messages(kLogger);
  // The fields stand in alphabetical order after the event name, and a database without a stamp is
  // logged as revision=None.
  EXPECT_EQ(messages.at(1), "db.schema.inspected classification=missing db_name=ComponentInventory db_path=" +
                                master + " revision=None");
  EXPECT_EQ(messages.at(0), "db.schema.ensure_begin db_name=ComponentInventory db_path=" + master);
}

TEST_F(Lifecycle, CurrentMasterIsLeftAlone) {
  make_state(master, SchemaClassification::CURRENT);
  const auto before = test_support::file_tree(folder);
  vxl_test::ScopedLogCapture capture;
  EXPECT_EQ(ensure(), ems::SchemaState::CURRENT);
  // The tree holds names and bytes, so this rules out a backup, a leftover journal and any rewrite
  // of the file.
  EXPECT_EQ(test_support::file_tree(folder), before);
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                                       "db.schema.ensure_success"}));
  EXPECT_EQ(capture.messages(kLogger).at(1),
            "db.schema.inspected classification=current db_name=ComponentInventory db_path=" + master +
                " revision=" + B);
}

TEST_F(Lifecycle, EventValuesAreSanitised) {
  // The folder name imitates a credential. It reaches the log through db_path, where the word
  // after "bearer" must be masked, while the database itself is still created under the real path.
  master = dir.path("data/bearer tok3n/inventory.db");
  vxl_test::ScopedLogCapture capture;
  EXPECT_EQ(ensure(), ems::SchemaState::CURRENT);
  const auto messages = capture.messages(kLogger);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front().find("tok3n"), std::string::npos) << messages.front();
  EXPECT_NE(messages.front().find("bearer ***REDACTED***"), std::string::npos) << messages.front();
}

TEST_F(Lifecycle, SupportedAncestorIsBackedUpAndMigrated) {
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  // Taken before the upgrade, because afterwards only the backup still holds this content.
  const auto original = digests(master);
  vxl_test::ScopedLogCapture capture;
  EXPECT_EQ(ensure(), ems::SchemaState::CURRENT);
  EXPECT_EQ(stamped(master), std::vector<std::string>{B});
  EXPECT_EQ(events(capture),
            (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                      "db.migration.backup_created", "db.migration.success",
                                      "db.schema.ensure_success"}));
  const auto backups = names_with(folder, ".backup-");
  ASSERT_EQ(backups.size(), 1u);
  const std::string backup = fs::join(folder, backups.front());
  // The backup must hold the content from before the upgrade, without the new column.
  EXPECT_EQ(digests(backup), original);
  EXPECT_EQ(capture.messages(kLogger).at(3), "db.migration.success backup_path=" + backup +
                                                 " db_path=" + master + " from_revision=" + A +
                                                 " to_revision=" + B);
}

TEST_F(Lifecycle, UnstampedMasterFollowsTheOption) {
  struct Case {
    const char* family;
    const char* option;
    bool stamped;
  };
  // The option is matched by its exact text, so "Stamp_Head" and the empty string act like
  // "raise". The catalog family is refused even with "stamp_head".
  const std::vector<Case> cases = {
      {kInventory, "stamp_head", true}, {kCatalog, "stamp_head", false}, {kInventory, "raise", false},
      {kInventory, "Stamp_Head", false}, {kInventory, "", false},         {kCatalog, "raise", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family) + " " + c.option);
    // Each round starts from an empty folder, since the CREATE TABLE statements would fail on a
    // database left by the round before.
    test_support::remove_tree(folder);
    fs::make_directories(folder);
    make_state(master, SchemaClassification::UNSTAMPED);
    // In this state the working copy would be refused if it were inspected, so an accepted master
    // proves that it was not.
    make_state(work, SchemaClassification::DIVERGENT);  // never looked at here
    const auto work_before = fs::read_file(work);
    const auto before = fs::read_file(master);
    vxl_test::ScopedLogCapture capture;
    if (c.stamped) {
      EXPECT_EQ(ensure(c.family, c.option), ems::SchemaState::CURRENT);
      // The stamp now reads B although the file was built from A's SQL alone, and no backup was
      // taken for it.
      EXPECT_EQ(stamped(master), std::vector<std::string>{B});
      EXPECT_TRUE(names_with(folder, ".backup-").empty());
    } else {
      EXPECT_THROW(ensure(c.family, c.option), si::UnsupportedDatabaseSchemaError);
      EXPECT_EQ(fs::read_file(master), before);
    }
    EXPECT_EQ(fs::read_file(work), work_before);
    // Both outcomes end after the inspection: stamping logs no success event and a refusal logs no
    // failure event.
    EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected"}));
  }
}

TEST_F(Lifecycle, UnusableMastersAreRefusedUntouched) {
  for (const SchemaClassification state : kRefused) {
    SCOPED_TRACE(std::string(si::value_of(state)));
    test_support::remove_tree(folder);
    fs::make_directories(folder);
    make_state(master, state);
    // This working copy could be migrated by itself; it must stay untouched because the master is
    // refused first.
    make_state(work, SchemaClassification::SUPPORTED_ANCESTOR);
    const auto before = test_support::file_tree(folder);
    vxl_test::ScopedLogCapture capture;
    try {
      // The lenient option is passed on purpose: it helps an unstamped master only and must not
      // rescue these states.
      ensure(kInventory, "stamp_head");
      ADD_FAILURE() << "accepted";
    } catch (const si::UnsupportedDatabaseSchemaError& e) {
      // The error carries the inspection of the refused file, so a caller can tell which file and
      // which state stopped it.
      EXPECT_EQ(e.inspection().classification, state);
      EXPECT_EQ(e.inspection().db_path, master);
    }
    EXPECT_EQ(test_support::file_tree(folder), before);
    EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected"}));
  }
}

// Crosses two usable master states with eight working-copy states, 16 rounds in all. A refused
// working copy must stop the call before the master changes; an accepted one is handled after the
// master.
TEST_F(Lifecycle, WorkingCopyDecisionTable) {
  struct Case {
    SchemaClassification work_state;
    bool refused;
    bool migrated;
  };
  std::vector<Case> cases = {
      {SchemaClassification::MISSING, false, false},
      {SchemaClassification::CURRENT, false, false},
      {SchemaClassification::SUPPORTED_ANCESTOR, false, true},
      {SchemaClassification::UNSTAMPED, true, false},
  };
  for (const SchemaClassification s : kRefused) cases.push_back({s, true, false});
  for (const SchemaClassification master_state :
       {SchemaClassification::CURRENT, SchemaClassification::SUPPORTED_ANCESTOR}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(si::value_of(master_state)) + " master, " +
                   std::string(si::value_of(c.work_state)) + " working copy");
      test_support::remove_tree(folder);
      fs::make_directories(folder);
      make_state(master, master_state);
      make_state(work, c.work_state);
      const auto before = test_support::file_tree(folder);
      vxl_test::ScopedLogCapture capture;
      if (c.refused) {
        try {
          ensure();
          ADD_FAILURE() << "accepted";
        } catch (const si::UnsupportedDatabaseSchemaError& e) {
          EXPECT_EQ(e.inspection().db_path, work);
        }
        // With an ancestor master this is the strict case: the master could have been migrated,
        // yet not one byte may differ, so both files are judged before either is written.
        EXPECT_EQ(test_support::file_tree(folder), before);
        continue;
      }
      EXPECT_EQ(ensure(), ems::SchemaState::CURRENT);
      EXPECT_EQ(stamped(master), std::vector<std::string>{B});
      if (c.work_state != SchemaClassification::MISSING) {
        EXPECT_EQ(stamped(work), std::vector<std::string>{B});
      } else {
        // A zero-byte working copy counts as missing and stays empty; unlike a missing master, it
        // is not created at head.
        EXPECT_EQ(fs::read_file(work), "");
      }
      // The expected list is built in the order of the work. With two ancestors it holds 2 + 2 + 2
      // + 1 = 7 events and two backups. The inspected event appears once, although the working
      // copy is classified too.
      std::vector<std::string> expected = {"db.schema.ensure_begin", "db.schema.inspected"};
      std::size_t backups = 0;
      if (master_state == SchemaClassification::SUPPORTED_ANCESTOR) {
        expected.insert(expected.end(), {"db.migration.backup_created", "db.migration.success"});
        ++backups;
      }
      if (c.migrated) {
        expected.insert(expected.end(), {"db.migration.backup_created", "db.migration.success"});
        ++backups;
        // The longer name picks out the working copy's backup; the total further down also counts
        // the master's.
        EXPECT_EQ(names_with(folder, "inventory.work.sqlite.backup-").size(), 1u);
      }
      expected.push_back("db.schema.ensure_success");
      EXPECT_EQ(events(capture), expected);
      EXPECT_EQ(names_with(folder, ".backup-").size(), backups);
    }
  }
}

// The working copy is judged even when there is no master, so a refusal leaves no new master
// behind.
TEST_F(Lifecycle, MissingMasterWithDivergentWorkingCopyIsRefusedBeforeAnythingIsCreated) {
  make_state(work, SchemaClassification::DIVERGENT);
  const auto before = test_support::file_tree(folder);
  EXPECT_THROW(ensure(), si::UnsupportedDatabaseSchemaError);
  EXPECT_EQ(test_support::file_tree(folder), before);
}

TEST_F(Lifecycle, UpgradeLeavingADivergentSchemaIsRestored) {
  // The head's SQL stamps a second revision: the result is DIVERGENT.
  use_head_sql(kSqlB + "INSERT INTO alembic_version VALUES ('zzzz0000000z');");
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  // WAL mode is recorded in the file, so later connections use it too and may keep side files next
  // to the database. Setting it aside and restoring it must cope with those as well.
  run_sql(master, "PRAGMA journal_mode=WAL");
  const auto original = digests(master);
  vxl_test::ScopedLogCapture capture;
  try {
    ensure();
    FAIL() << "migrated";
  } catch (const core::utils::RuntimeError& e) {
    // The catch would also take a derived error type; checking the name pins the exact one.
    EXPECT_STREQ(e.type_name(), "RuntimeError");
    EXPECT_EQ(e.message(), "Migration of " + master + " did not reach a current schema (divergent).");
  }
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                                       "db.migration.backup_created", "db.migration.failure",
                                                       "db.migration.failed_db_preserved"}));
  // The original content is back at the master path, the backup beside it.
  EXPECT_EQ(digests(master), original);
  // The head's SQL had already run, so a stamp of A alone shows that the file came from the backup
  // and not from the failed upgrade.
  EXPECT_EQ(stamped(master), std::vector<std::string>{A});
  ASSERT_EQ(names_with(folder, ".backup-").size(), 1u);
  const auto failed = names_with(folder, "inventory.db.failed-migration-");
  ASSERT_EQ(failed.size(), 1u);
  // Kept in a variable because the reference below points into it.
  const auto records = capture.records();
  const auto& preserved = records.back();
  EXPECT_EQ(preserved.level, core::logging::facility::ERROR);
  // The moved files in the order of the moves: the database file first.
  EXPECT_NE(preserved.message.find(" failed_artifacts=" + fs::join(folder, failed.front())),
            std::string::npos) << preserved.message;
  // The failure event carries the error's report; the preserved event none.
  EXPECT_NE(records.at(3).formatted.find("RuntimeError: Migration of "), std::string::npos);
  EXPECT_EQ(preserved.formatted.find("RuntimeError"), std::string::npos);
}

TEST_F(Lifecycle, IntegrityFailureAfterTheUpgradeIsRestored) {
  // The head rewrites an index definition in the schema table: the index no
  // longer matches its table, which only SQLite's integrity check sees.
  use_head_sql(kSqlB +
               "CREATE INDEX ix_pair_a ON pair (a);\n"
               "PRAGMA writable_schema=ON;\n"
               "UPDATE sqlite_master SET sql='CREATE INDEX ix_pair_a ON pair (b)' WHERE name='ix_pair_a';\n"
               "PRAGMA writable_schema=OFF;");
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  const auto original = digests(master);
  vxl_test::ScopedLogCapture capture;
  try {
    ensure();
    FAIL() << "migrated";
  } catch (const core::utils::RuntimeError& e) {
    EXPECT_EQ(e.message(), "SQLite integrity check failed for " + master);
  }
  // Index 3 follows ensure_begin, inspected and backup_created, so the failure was found after the
  // backup was made.
  EXPECT_EQ(events(capture).at(3), "db.migration.failure");
  EXPECT_EQ(events(capture).back(), "db.migration.failed_db_preserved");
  EXPECT_EQ(digests(master), original);
  EXPECT_EQ(stamped(master), std::vector<std::string>{A});
  EXPECT_NO_THROW(detail::_verify_integrity(master));
  // The failed file is kept aside, and it is the one that fails the check.
  const auto failed = names_with(folder, "inventory.db.failed-migration-");
  ASSERT_EQ(failed.size(), 1u);
  // The counterpart of the check on the restored master: the same function rejects the file set
  // aside, so the two were not mixed up.
  EXPECT_THROW(detail::_verify_integrity(fs::join(folder, failed.front())), core::utils::RuntimeError);
}

TEST_F(Lifecycle, BackupThatCannotBeMadeStopsBeforeTheUpgrade) {
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  // Text that is no UTF-8 cannot be read for the contents check.
  run_sql(master, "INSERT INTO item (name) VALUES (CAST(x'ff' AS TEXT))");
  // Taken after the unreadable row went in, so that row is part of the state to be preserved.
  const auto before = test_support::file_tree(folder);
  vxl_test::ScopedLogCapture capture;
  try {
    ensure();
    FAIL() << "migrated";
  } catch (const ems::MigrationBackupError& e) {
    EXPECT_EQ(e.message(), "Failed to create migration backup for " + master +
                               "; the database was not migrated and was preserved.");
    // Must be an ASSERT: rethrowing an empty exception_ptr is undefined behaviour.
    ASSERT_TRUE(e.cause());
    try {
      std::rethrow_exception(e.cause());
    } catch (const sqlite::SqliteError& cause) {
      EXPECT_STREQ(cause.type_name(), "OperationalError");
    }
  }
  // An abandoned backup must leave no partial copy in the folder either.
  EXPECT_EQ(test_support::file_tree(folder), before);
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected"}));
}

TEST_F(Lifecycle, RestoreThatFailsKeepsTheBackupAndSaysWhere) {
  // The named table does not exist, so the upgrade itself fails and a restore becomes necessary.
  use_head_sql(kSqlB + "INSERT INTO missing_table VALUES (1);");
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  std::string backup;
  std::string backup_bytes;
  // The hook runs between the backup and the upgrade, the one moment at which the finished backup
  // can be spoiled. Path and bytes go to outer variables, since the checks after the failure need
  // them.
  before_run = [&](const DbAttributes&) {
    // The verified backup is damaged after it was made.
    const auto backups = names_with(folder, ".backup-");
    // Inside a lambda this ends only the hook, not the test.
    ASSERT_EQ(backups.size(), 1u);
    backup = fs::join(folder, backups.front());
    // These bytes are no SQLite database, so the restore cannot succeed from them.
    backup_bytes = std::string(8192, 'z');
    fs::write_file(backup, backup_bytes);
  };
  vxl_test::ScopedLogCapture capture;
  try {
    ensure();
    FAIL() << "migrated";
  } catch (const ems::MigrationRestoreError& e) {
    EXPECT_EQ(e.message(), "Database migration failed and restore also failed for " + master +
                               ". The verified pre-migration backup is preserved at " + backup + ".");
    EXPECT_TRUE(e.cause());
  }
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                                       "db.migration.backup_created", "db.migration.failure",
                                                       "db.migration.restore_failure"}));
  // Even a backup that could not be restored is left as it was found, neither deleted nor
  // overwritten.
  EXPECT_EQ(fs::read_file(backup), backup_bytes);
  EXPECT_TRUE(names_with(folder, ".restore.tmp").empty());
  // The failed upgrade was rolled back: the master still holds its revision.
  EXPECT_EQ(stamped(master), std::vector<std::string>{A});
}

// Both files could be migrated, but the master comes first, and its failure must end the call
// before the working copy is backed up or changed.
TEST_F(Lifecycle, FailedMasterMigrationLeavesTheWorkingCopyUnmigrated) {
  use_head_sql(kSqlB + "INSERT INTO missing_table VALUES (1);");
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  make_state(work, SchemaClassification::SUPPORTED_ANCESTOR);
  const auto work_before = fs::read_file(work);
  // When the restore succeeds, the engine's own error reaches the caller and not a restore error.
  EXPECT_THROW(ensure(), sqlite::SqliteError);
  EXPECT_EQ(fs::read_file(work), work_before);
  EXPECT_TRUE(names_with(folder, "inventory.work.sqlite.backup-").empty());
}

TEST_F(Lifecycle, FailedWorkingCopyMigrationLeavesTheMasterAtHead) {
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  make_state(work, SchemaClassification::SUPPORTED_ANCESTOR);
  // Text that is not UTF-8 makes the backup's contents check fail, for the working copy only.
  run_sql(work, "INSERT INTO item (name) VALUES (CAST(x'ff' AS TEXT))");
  vxl_test::ScopedLogCapture capture;
  EXPECT_THROW(ensure(), ems::MigrationBackupError);
  // The two migrations are not one transaction: the master's finished upgrade stays when the
  // working copy's fails.
  EXPECT_EQ(stamped(master), std::vector<std::string>{B});
  EXPECT_EQ(stamped(work), std::vector<std::string>{A});
  // The last event is the master's success; the overall ensure_success does not follow.
  EXPECT_EQ(events(capture).back(), "db.migration.success");
}

// No master exists here, so it is created from the history, whose head adds a second stamp.
// Without an earlier file there is no backup and no restore, and the error is logged as
// ensure_failure instead of migration.failure.
TEST_F(Lifecycle, InitializeRequiresACurrentResult) {
  use_head_sql(kSqlB + "INSERT INTO alembic_version VALUES ('zzzz0000000z');");
  vxl_test::ScopedLogCapture capture;
  try {
    ensure();
    FAIL() << "initialised";
  } catch (const core::utils::RuntimeError& e) {
    EXPECT_EQ(e.message(), "Migration of " + master + " did not reach a current schema (divergent).");
  }
  EXPECT_EQ(events(capture), (std::vector<std::string>{"db.schema.ensure_begin", "db.schema.inspected",
                                                       "db.migration.begin", "db.schema.ensure_failure"}));
  EXPECT_EQ(capture.records().back().level, core::logging::facility::ERROR);
}

TEST_F(Lifecycle, RefusesToMigrateWhatIsNoSupportedAncestor) {
  make_state(master, SchemaClassification::CURRENT);
  // The inspection is made by hand and passed to the inner function directly, because ensure()
  // leaves a current master alone and would not reach this guard.
  const si::SchemaInspection inspection = si::inspect_schema_with(lookup(kInventory), {kInventory, master});
  try {
    detail::_migrate_with_backup({kInventory, master}, inspection, lookup);
    FAIL() << "migrated";
  } catch (const core::utils::RuntimeError& e) {
    EXPECT_EQ(e.message(), "Refusing to migrate " + master + ": not a supported ancestor");
  }
  // The guard acts before the backup step, so no copy is left behind.
  EXPECT_TRUE(names_with(folder, ".backup-").empty());
}

TEST_F(Lifecycle, AnInterruptIsNeitherLoggedNorRestored) {
  make_state(master, SchemaClassification::SUPPORTED_ANCESTOR);
  // The hook throws after the backup and before the upgrade, as if the user had interrupted at
  // that point.
  before_run = [](const DbAttributes&) { throw core::platform::Interrupted{}; };
  vxl_test::ScopedLogCapture capture;
  bool interrupted = false;
  try {
    ensure();
  } catch (const core::platform::Interrupted&) {
    interrupted = true;
  }
  EXPECT_TRUE(interrupted);
  // An ordinary error at this point would log a failure and start a restore; an interrupt passes
  // through with the backup as the last event.
  EXPECT_EQ(events(capture).back(), "db.migration.backup_created");
  EXPECT_TRUE(names_with(folder, ".failed-migration-").empty());
  // The upgrade had not started, so the master still holds A without a restore.
  EXPECT_EQ(stamped(master), std::vector<std::string>{A});
}

// Equal function pointers show that the shorter name refers to the same function and not to a
// wrapper that could drift apart from it.
TEST(LifecycleFronts, OneOperationUnderEveryName) {
  using Fn = ems::SchemaState (*)(const DbAttributes&, std::string_view, const ems::PolicyLookup&);
  const Fn defining = &ems::ensure_master_schema;
  const Fn front = &core::database::ensure_master_schema;
  EXPECT_EQ(defining, front);
  // Pins the numeric values of two states that the lifecycle tests above do not expect as a
  // result, so a reordering of the enumerators shows up here.
  EXPECT_EQ(static_cast<int>(ems::SchemaState::BRAND_NEW), 1);
  EXPECT_EQ(static_cast<int>(ems::SchemaState::LEGACY_NO_ALEMBIC), 4);
}

}  // namespace
