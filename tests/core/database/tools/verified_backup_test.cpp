// Verified backup and restore beside a database, over real files: free
// names, table digests (against Python 3.11's sqlite3, repr and hashlib), the
// three checks of a copy, and what every failure leaves in the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/database/sqlite.hpp"
#include "core/database/tools/ensure_master_schema.hpp"
#include "core/platform/fs.hpp"
#include "core/platform/interrupt.hpp"
#include "core/platform/sha256.hpp"
#include "core/utils/json.hpp"
#include "core/utils/text.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace detail = core::database::tools::ensure_master_schema::detail;
namespace sqlite = core::database::sqlite;
namespace json = core::utils::json;
using test_support::ScratchDir;

// The revision make_database stamps; tests that need a refusal expect a different one or none.
constexpr const char* A = "aaaa00000001";

// Binary mode keeps the fixture's bytes as they are, so line ends inside SQL or script text are
// not translated on Windows.
std::string source_file(const std::string& relative) {
  std::ifstream in(std::string(VXL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Creates the file if needed. The connection closes on return, so no handle of this helper stands
// in the way when a later step copies, moves or deletes the database.
void run_sql(const std::string& path, const std::string& sql) {
  sqlite::Connection c(path, sqlite::OpenMode::read_write_create);
  c.execute(sql);
}

// Opens its own read-only connection for each call, so the result reflects what a new reader finds
// on disk, not the state of a connection the test already holds.
detail::TableDigests digests(const std::string& path) {
  sqlite::Connection c(path, sqlite::OpenMode::read_only);
  return detail::_table_digests(c);
}

// The result is a complete script ending in a semicolon, so it can be appended to other
// statements. Its version table refuses NULL, which is why the revision test builds a looser table
// itself.
std::string stamp_sql(const std::string& revision) {
  std::string sql =
      "CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
      "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num));"
      "INSERT INTO alembic_version VALUES ('";
  sql += revision;
  sql += "');";
  return sql;
}

// Two item rows and revision A. Tests that commit one more row therefore expect a count of 3.
void make_database(const std::string& path) {
  std::string sql = "CREATE TABLE item (id INTEGER PRIMARY KEY, name TEXT);"
                    "INSERT INTO item (name) VALUES ('arrow'), ('nock');";
  sql += stamp_sql(A);
  run_sql(path, sql);
}

// Keeps the order in which file_tree yields its entries, which matters to callers that compare the
// result with a literal list.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : test_support::file_tree(folder)) out.push_back(name);
  return out;
}

// ------------------------------------------------------------- digests

// The digests of a JSON document, under `member` or at its top.
detail::TableDigests digest_map(const std::string& text, std::string_view member) {
  const json::Value document = json::parse(text);
  const json::Value* digests = member.empty() ? &document : document.find(member);
  detail::TableDigests out;
  // A missing member or a document of another shape gives an empty map, so the caller's comparison
  // fails with a readable difference instead of a null dereference.
  if (digests == nullptr || !digests->is_object()) return out;
  for (const auto& [name, digest] : digests->as_object()) out[name] = digest.as_string();
  return out;
}

// One set of digests is checked twice: against recorded values, which need no Python, and then
// against a live run of the generator script when an interpreter is found.
TEST(TableDigests, EqualPythonsOnTheSameFile) {
  ScratchDir dir;
  const std::string db = dir.path("rows.db");
  run_sql(db, source_file("tests/core/database/tools/fixtures/digest_rows.sql"));
  const detail::TableDigests ours = digests(db);

  const detail::TableDigests expected =
      digest_map(source_file("tests/core/database/tools/fixtures/table_digests.json"), "digests");
  EXPECT_EQ(ours, expected);
  // The mended pattern: a user table whose name merely looks internal counts.
  EXPECT_TRUE(ours.contains("sqliteXdata"));
  // The digest of a table without rows is the SHA-256 of no input at all, so neither the table's
  // name nor its columns enter a digest.
  EXPECT_EQ(ours.at("empty"), core::platform::sha256_hex(""));

  const auto& python = vxl_test::find_python311();
  // The skip comes after the recorded comparison, so a machine without Python has still checked
  // the fixture.
  if (python.program.empty()) GTEST_SKIP() << "no live comparison: " << python.why_not;
  const std::string live = vxl_test::run_python311(source_file("tools/gen_table_digests.py"), {"--db", db});
  // The script's live output has the digests at its top level, while the recorded file keeps them
  // under "digests"; hence the empty member name here.
  EXPECT_EQ(ours, digest_map(live, ""));
}

// Both tables hold the same three rows inserted in opposite order, so the rowids differ. Two rows
// share x = 1, so ordering by the first column alone would not settle their sequence. Changing one
// value must then change the digest.
TEST(TableDigests, DependOnRowsNotOnStorageOrder) {
  ScratchDir dir;
  run_sql(dir.path("a.db"), "CREATE TABLE t (x, y); INSERT INTO t VALUES (2, 'b'), (1, 'a'), (1, NULL);");
  run_sql(dir.path("b.db"), "CREATE TABLE t (x, y); INSERT INTO t VALUES (1, NULL), (1, 'a'), (2, 'b');");
  EXPECT_EQ(digests(dir.path("a.db")), digests(dir.path("b.db")));
  run_sql(dir.path("b.db"), "UPDATE t SET y = 'c' WHERE x = 2");
  EXPECT_NE(digests(dir.path("a.db")), digests(dir.path("b.db")));
}

TEST(TableDigests, RowTextsOfTheValueKindsDiffer) {
  ScratchDir dir;
  const std::string db = dir.path("kinds.db");
  // Column v has no declared type, so SQLite applies no conversion and 1, 1.0 and '1' keep their
  // own storage classes. With a TEXT or INTEGER column some of these rows would become equal
  // before they are read.
  run_sql(db, "CREATE TABLE t (v); INSERT INTO t VALUES (1), (1.0), ('1'), (x'31'), (NULL), ('None');"
              "CREATE TABLE two (a, b); INSERT INTO two VALUES (1e16, 'it''s');");
  sqlite::Connection c(db, sqlite::OpenMode::read_only);
  std::vector<std::string> texts;
  // Rowid order is insertion order here, which lines the texts up with the expected list.
  auto rows = c.prepare("SELECT v FROM t ORDER BY rowid");
  while (rows.step()) texts.push_back(detail::_row_repr(rows));
  EXPECT_EQ(texts, (std::vector<std::string>{"(1,)", "(1.0,)", "('1',)", "(b'1',)", "(None,)", "('None',)"}));
  auto two = c.prepare("SELECT * FROM two");
  ASSERT_TRUE(two.step());
  // Follows Python's repr: a float switches to exponent form at 1e16, and a string that contains a
  // single quote but no double quote is wrapped in double quotes.
  EXPECT_EQ(detail::_row_repr(two), "(1e+16, \"it's\")");
}

// ------------------------------------------------------------- revision

TEST(StampedRevision, ThreeOutcomes) {
  ScratchDir dir;
  // matches_a is the answer when revision A is expected, matches_absent the answer when no
  // revision is expected.
  struct Case {
    const char* rows;
    detail::StampedRevision::Kind kind;
    bool matches_a;
    bool matches_absent;
  };
  using K = detail::StampedRevision::Kind;
  // Absent covers both no row and more than one row: with two rows even a stored A does not match
  // A. A single NULL row is a kind of its own and matches neither expectation.
  const std::vector<Case> cases = {
      {"", K::absent, false, true},
      {"('aaaa00000001')", K::text, true, false},
      {"(NULL)", K::null, false, false},
      {"('aaaa00000001'), ('bbbb00000002')", K::absent, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    std::string file = std::to_string(++n);
    file += ".db";
    const std::string db = dir.path(file);
    // Unlike stamp_sql, this table has no NOT NULL and no primary key, since the NULL case could
    // not be inserted otherwise.
    std::string sql = "CREATE TABLE alembic_version (version_num VARCHAR(32));";
    // With empty rows the INSERT is left out altogether, because VALUES without a tuple is a
    // syntax error.
    if (*c.rows) sql.append("INSERT INTO alembic_version VALUES ").append(c.rows).append(";");
    run_sql(db, sql);
    sqlite::Connection conn(db, sqlite::OpenMode::read_only);
    const detail::StampedRevision r = detail::_revision(conn);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.matches(std::string(A)), c.matches_a);
    EXPECT_EQ(r.matches(std::nullopt), c.matches_absent);
  }
  // A database without the version table is an error, not the absent outcome, so it cannot pass
  // where no revision is expected.
  run_sql(dir.path("none.db"), "CREATE TABLE t (x)");
  sqlite::Connection conn(dir.path("none.db"), sqlite::OpenMode::read_only);
  EXPECT_THROW(detail::_revision(conn), sqlite::SqliteError);
}

// ------------------------------------------------------------- names

TEST(FreeNames, AllFourNamesCountAndNumbersFollow) {
  // The wanted file itself is never created; only sidecars are. A leftover "-wal" takes the plain
  // name, "-1-journal" takes number 1 and a "-2-shm" link takes number 2, since SQLite could pair
  // such a file with a new database of that name.
  ScratchDir dir;
  const std::string wanted = dir.path("inventory.db.backup-20261226-101010");
  EXPECT_EQ(detail::_unique_path(wanted), wanted);
  fs::write_file(wanted + "-wal", "");
  EXPECT_EQ(detail::_unique_path(wanted), wanted + "-1");
  fs::write_file(wanted + "-1-journal", "");
  EXPECT_EQ(detail::_unique_path(wanted), wanted + "-2");
  // A dangling link is a taken name: links are not followed.
  try {
    // Where the platform refuses to create the link, the OSError ends only this step and the
    // remaining checks still run.
    fs::create_symlink(dir.path("nowhere"), wanted + "-2-shm");
    EXPECT_EQ(detail::_unique_path(wanted), wanted + "-3");
  } catch (const core::utils::OSError&) {
  }
  // The order matters as well as the names: the restore test expects the moved files listed with
  // the database first and the sidecars in this sequence.
  EXPECT_EQ(detail::_sqlite_artifacts("x.db"),
            (std::array<std::string, 4>{"x.db", "x.db-wal", "x.db-shm", "x.db-journal"}));
  const std::string ts = detail::_ts();
  // Eight date digits, a hyphen and six time digits make 15, as in 20261226-101010. The size is
  // asserted first because the next line indexes into the string.
  ASSERT_EQ(ts.size(), 15u);
  EXPECT_EQ(ts[8], '-');
}

// Only two of the four names exist, so the first call has to pass over the missing "-wal" and
// "-journal" while it deletes the others.
TEST(FreeNames, UnlinkDeletesWhatExists) {
  ScratchDir dir;
  const std::string base = dir.path("s.db");
  fs::write_file(base, "x");
  fs::write_file(base + "-shm", "x");
  detail::_unlink_artifacts(base);
  EXPECT_TRUE(names_in(dir.path()).empty());
  detail::_unlink_artifacts(base);  // nothing there: nothing to do
}

// ------------------------------------------------------------- backup

TEST(VerifiedBackup, CopiesWalContentIntoARollbackJournalFile) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  // Committed rows that live only in the "-wal": a writer still open.
  sqlite::Connection writer(db, sqlite::OpenMode::read_write);
  // With automatic checkpoints off, the commit does not move 'vane' into the main file, and the
  // open connection prevents the checkpoint SQLite runs when the last one closes. A plain copy of
  // the main file would lose the row.
  writer.execute("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"
                 "INSERT INTO item (name) VALUES ('vane');");
  ASSERT_GT(fs::stat(db + "-wal").size, 0u);
  const std::string backup = detail::_create_verified_backup(db, std::string(A));
  EXPECT_TRUE(core::utils::starts_with(backup, db + ".backup-"));
  // ".backup-" has 8 characters and the timestamp 15.
  EXPECT_EQ(backup.size(), db.size() + 8 + 15);  // no number appended
  // The backup has to be complete as one file; a sidecar beside it would mean that part of its
  // state lives elsewhere.
  for (const char* sidecar : {"-wal", "-shm", "-journal"}) {
    EXPECT_FALSE(fs::lstat_if_exists(backup + sidecar)) << sidecar;
  }
  EXPECT_EQ(digests(backup), digests(db));
  sqlite::Connection copy(backup, sqlite::OpenMode::read_only);
  // WAL mode is recorded in the database file itself, so a page-for-page copy would inherit it.
  // The backup must report "delete" although its source is in WAL mode.
  EXPECT_EQ(copy.query_column("PRAGMA journal_mode").at(0), "delete");
  EXPECT_EQ(copy.query_column("SELECT count(*) FROM item").at(0), "3");
  // The search is for ".tmp" anywhere in a name, so it also catches sidecars of the staging file.
  for (const std::string& name : names_in(dir.path())) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(VerifiedBackup, TakenStagingNameGetsANumber) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  // Whatever second the backup takes, its staging name is already taken.
  const std::string ts = detail::_ts();
  std::string next = ts;
  next[14] = static_cast<char>(next[14] == '9' ? '0' : next[14] + 1);
  for (const std::string& t : {ts, next}) fs::write_file(db + ".backup-" + t + ".tmp", "someone's");
  const std::string backup = detail::_create_verified_backup(db, std::string(A));
  // Adding ".tmp" to the returned name gives a planted file. Its unchanged text shows that the
  // backup was staged under another name and that cleanup did not delete a file it had not made.
  EXPECT_EQ(fs::read_file(backup + ".tmp"), "someone's");
  // The numbered staging file is gone because it became the backup.
  EXPECT_FALSE(fs::lstat_if_exists(backup + ".tmp-1"));
}

// One input that must be refused. message_start also selects the exception: null expects a
// SqliteError, a text expects a RuntimeError that begins with it.
struct BackupFailure {
  const char* name;
  std::string db_sql;      // empty: the file holds bytes that are no database
  std::optional<std::string> expected_revision;
  const char* message_start;  // nullptr: SQLite's error
};

TEST(VerifiedBackup, FailuresLeaveTheDatabaseAndNoStagingFile) {
  // The index is built over a and holds 1, 2, 3; the schema text is then rewritten to say it
  // covers b, whose values are 9, 8, 7. The table's rows stay readable, so it takes the integrity
  // check to notice the mismatch.
  const std::string broken_index =
      "CREATE TABLE pair (a, b); INSERT INTO pair VALUES (1, 9), (2, 8), (3, 7);"
      "CREATE INDEX ix ON pair (a); PRAGMA writable_schema=ON;"
      "UPDATE sqlite_master SET sql='CREATE INDEX ix ON pair (b)' WHERE name='ix';"
      "PRAGMA writable_schema=OFF;" + std::string(stamp_sql(A));
  // The two revision cases stamp A but expect another revision or none. In the last case the byte
  // c3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so the text does not decode.
  const std::vector<BackupFailure> cases = {
      {"not a database", "", std::string(A), nullptr},
      {"integrity", broken_index, std::string(A), "SQLite integrity check failed for "},
      {"revision", std::string("CREATE TABLE t (x);").append(stamp_sql(A)), std::string("bbbb00000002"),
       "Unexpected schema revision in "},
      {"absent expected revision", std::string("CREATE TABLE t (x);").append(stamp_sql(A)), std::nullopt,
       "Unexpected schema revision in "},
      {"undecodable text",
       std::string("CREATE TABLE t (x); INSERT INTO t VALUES (CAST(x'c328' AS TEXT));").append(stamp_sql(A)),
       std::string(A), nullptr},
  };
  for (const BackupFailure& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    const std::string db = dir.path("inventory.db");
    if (c.db_sql.empty()) {
      fs::write_file(db, std::string(4096, 'x'));
    } else {
      run_sql(db, c.db_sql);
    }
    // The tree holds names and contents, so one comparison afterwards shows both that the database
    // is unchanged and that no staging file or sidecar stayed behind.
    const auto before = test_support::file_tree(dir.path());
    try {
      detail::_create_verified_backup(db, c.expected_revision);
      ADD_FAILURE() << "backup made";
    } catch (const sqlite::SqliteError&) {
      EXPECT_EQ(c.message_start, nullptr);
    } catch (const core::utils::RuntimeError& e) {
      ASSERT_NE(c.message_start, nullptr) << e.message();
      EXPECT_TRUE(core::utils::starts_with(e.message(), c.message_start)) << e.message();
      // The message names the staging file: the checks run on the copy before it receives its
      // final name, so a rejected copy is never seen as a backup.
      EXPECT_NE(e.message().find(".tmp"), std::string::npos) << e.message();
    }
    EXPECT_EQ(test_support::file_tree(dir.path()), before);
  }
}

TEST(VerifiedBackup, AFileThatAppearsAtTheBackupNameIsNeverReplaced) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  std::string raced;
  detail::BackupSeams seams;
  // The hook runs after the final name has been chosen and found free. Creating the file at this
  // moment means that only the last step, which gives the copy its name, can still refuse to
  // overwrite it.
  seams.before_rename = [&](const std::string& backup_path) {
    raced = backup_path;
    fs::write_file(backup_path, "another writer's file");
  };
  try {
    detail::_create_verified_backup(db, std::string(A), seams);
    FAIL() << "backup made";
  } catch (const core::utils::FileExistsError& e) {
    EXPECT_EQ(e.filename(), raced);
  }
  EXPECT_EQ(fs::read_file(raced), "another writer's file");
  // Just the database and the other writer's file remain, so the staging copy was removed on this
  // path too.
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"inventory.db", fs::file_name(raced)}));
}

TEST(VerifiedBackup, AnInterruptCleansUpAndPassesOn) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  const auto before = test_support::file_tree(dir.path());
  detail::BackupSeams seams;
  // Thrown while the staging copy exists. Cleanup must not depend on the failure being one of the
  // database or file errors, and the exception must reach the caller unchanged.
  seams.before_rename = [](const std::string&) { throw core::platform::Interrupted{}; };
  bool interrupted = false;
  try {
    detail::_create_verified_backup(db, std::string(A), seams);
  } catch (const core::platform::Interrupted&) {
    interrupted = true;
  }
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(test_support::file_tree(dir.path()), before);
}

TEST(VerifiedBackup, WaitsForAWriterThatHoldsTheDatabase) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  sqlite::Connection writer(db, sqlite::OpenMode::read_write);
  // The exclusive transaction keeps other connections out until the commit, so the backup can
  // finish only by waiting. The row 'late' in the result shows it read the state after the commit.
  writer.execute("BEGIN EXCLUSIVE; INSERT INTO item (name) VALUES ('late');");
  // Until the join, only this thread uses the writer connection; the main thread works through the
  // backup call alone.
  std::thread commit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    writer.execute("COMMIT");
  });
  std::string backup;
  try {
    backup = detail::_create_verified_backup(db, std::string(A));
  } catch (...) {
    // Destroying a thread that is still joinable ends the process, so it is joined before the
    // exception travels on.
    commit.join();
    throw;
  }
  commit.join();
  sqlite::Connection copy(backup, sqlite::OpenMode::read_only);
  EXPECT_EQ(copy.query_column("SELECT count(*) FROM item").at(0), "3");
}

TEST(VerifyCopy, ContentsMustMatch) {
  ScratchDir dir;
  make_database(dir.path("a.db"));
  make_database(dir.path("b.db"));
  EXPECT_NO_THROW(detail::_verify_sqlite_copy(dir.path("b.db"), std::string(A), dir.path("a.db")));
  // The added table has no rows, yet the copy must be refused: the set of tables is compared as
  // well as the rows in them. The revision still matches, so this check is the one that fails.
  run_sql(dir.path("b.db"), "CREATE TABLE extra (x)");
  try {
    detail::_verify_sqlite_copy(dir.path("b.db"), std::string(A), dir.path("a.db"));
    FAIL() << "accepted";
  } catch (const core::utils::RuntimeError& e) {
    EXPECT_EQ(e.message(), "Contents of " + dir.path("b.db") + " do not match " + dir.path("a.db"));
  }
  // A reference without a version table passes no revision check of its own.
  run_sql(dir.path("plain.db"), "CREATE TABLE t (x)");
  EXPECT_THROW(detail::_verify_sqlite_copy(dir.path("plain.db"), std::nullopt, dir.path("a.db")),
               sqlite::SqliteError);
}

// ------------------------------------------------------------- restore

TEST(Restore, MovesEveryFileAsideAndPutsTheBackupBack) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  const std::string backup = detail::_create_verified_backup(db, std::string(A));
  // Taken before the damage, as the measure for the restored file.
  const auto original = digests(db);
  // A failed migration, its file and two sidecars left behind.
  run_sql(db, "DROP TABLE item");
  // Left in place, these sidecars would sit beside the restored database under the names SQLite
  // looks for.
  fs::write_file(db + "-wal", "stale wal");
  fs::write_file(db + "-shm", "stale shm");
  const std::vector<std::string> moved = detail::_restore_from_backup(db, backup, std::string(A));
  // No "-journal" exists, so three of the four possible names are moved and reported.
  ASSERT_EQ(moved.size(), 3u);
  const std::string suffix = moved[0].substr(db.size());  // ".failed-migration-<ts>"
  EXPECT_TRUE(core::utils::starts_with(suffix, ".failed-migration-"));
  // The suffix follows the sidecar's ending, and the files of one restore share it, so they can be
  // recognised as a set.
  EXPECT_EQ(moved, (std::vector<std::string>{db + suffix, db + "-wal" + suffix, db + "-shm" + suffix}));
  EXPECT_EQ(fs::read_file(moved[1]), "stale wal");
  EXPECT_EQ(digests(db), original);
  for (const char* sidecar : {"-wal", "-shm", "-journal"}) EXPECT_FALSE(fs::lstat_if_exists(db + sidecar));
  // The backup is copied, not used up, which lets the second restore below start from the same
  // file.
  EXPECT_TRUE(fs::lstat_if_exists(backup));

  // Again: a taken failed-migration name gets a number (same second or not).
  fs::write_file(db + "-wal", "second stale wal");
  const std::vector<std::string> again = detail::_restore_from_backup(db, backup, std::string(A));
  ASSERT_EQ(again.size(), 2u);
  // The clock decides whether both restores fall in the same second. Only then is the first name
  // taken and the number 1 due; otherwise the new timestamp already separates them.
  if (again[0].substr(db.size()) == suffix) {
    EXPECT_EQ(again[0], db + suffix + "-1");
  }
  EXPECT_EQ(fs::read_file(again[1]), "second stale wal");
}

TEST(Restore, KeepsTheBackupsModeAndTimes) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  const std::string backup = detail::_create_verified_backup(db, std::string(A));
  const auto meta = fs::stat(backup);
  detail::_restore_from_backup(db, backup, std::string(A));
  const auto restored = fs::stat(db);
  // The mask keeps the permission bits and drops the file type.
  EXPECT_EQ(restored.mode & 07777, meta.mode & 07777);  // Windows: the read-only bit
  // The restored file carries the backup's modification time, not the moment of the restore.
  EXPECT_EQ(restored.mtime_ns, meta.mtime_ns);
}

TEST(Restore, FailuresBeforeTheMoveLeaveTheDatabaseFiles) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  make_database(db);
  const std::string backup = detail::_create_verified_backup(db, std::string(A));
  // An empty sidecar still counts as a file: had the restore started moving files before its
  // checks, its absence would show in the tree.
  fs::write_file(db + "-wal", "");
  const auto before = test_support::file_tree(dir.path());
  // The staging copy fails its verification: a revision the backup does not carry.
  try {
    detail::_restore_from_backup(db, backup, std::string("bbbb00000002"));
    FAIL() << "restored";
  } catch (const core::utils::RuntimeError& e) {
    // The copy is staged and verified beside the database first, so a wrong revision is found
    // while the old files are still in place.
    EXPECT_EQ(e.message(), "Unexpected schema revision in " + db + ".restore.tmp");
  }
  EXPECT_EQ(test_support::file_tree(dir.path()), before);
  // The backup cannot be copied.
  EXPECT_THROW(detail::_restore_from_backup(db, dir.path("absent.backup"), std::string(A)),
               core::utils::FileNotFoundError);
  EXPECT_EQ(test_support::file_tree(dir.path()), before);
}

}  // namespace
