// The SQLite layer: error kinds, read-only opening, statements.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

#include "core/database/database_test_files.hpp"
#include "core/database/sqlite.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace sqlite = core::database::sqlite;
namespace fs = core::platform::fs;

// Extended codes keep their primary code in the low byte, and the kind follows that byte:
// SQLITE_IOERR_SHORT_READ is 522, 522 & 0xff is 10, and 10 is SQLITE_IOERR, so OperationalError.
// The unknown 999 gives 231, no primary code at all, and must land on DatabaseError.
TEST(SqliteErrorKind, FollowsThePrimaryResultCode) {
  const std::vector<std::pair<int, std::string>> table = {
      {SQLITE_CORRUPT, "DatabaseError"},      {SQLITE_NOTADB, "DatabaseError"},
      {SQLITE_INTERNAL, "DatabaseError"},     {SQLITE_FORMAT, "DatabaseError"},
      {999, "DatabaseError"},                 {SQLITE_ERROR, "OperationalError"},
      {SQLITE_PERM, "OperationalError"},      {SQLITE_ABORT, "OperationalError"},
      {SQLITE_BUSY, "OperationalError"},      {SQLITE_LOCKED, "OperationalError"},
      {SQLITE_READONLY, "OperationalError"},  {SQLITE_INTERRUPT, "OperationalError"},
      {SQLITE_IOERR, "OperationalError"},     {SQLITE_FULL, "OperationalError"},
      {SQLITE_CANTOPEN, "OperationalError"},  {SQLITE_PROTOCOL, "OperationalError"},
      {SQLITE_EMPTY, "OperationalError"},     {SQLITE_SCHEMA, "OperationalError"},
      {SQLITE_CONSTRAINT, "IntegrityError"},  {SQLITE_MISMATCH, "IntegrityError"},
      {SQLITE_TOOBIG, "DataError"},           {SQLITE_MISUSE, "InterfaceError"},
      {SQLITE_RANGE, "InterfaceError"},       {SQLITE_NOMEM, "MemoryError"},
      {SQLITE_IOERR_SHORT_READ, "OperationalError"},
      {SQLITE_CORRUPT_VTAB, "DatabaseError"}, {SQLITE_CONSTRAINT_UNIQUE, "IntegrityError"},
      {SQLITE_READONLY_ROLLBACK, "OperationalError"},
  };
  for (const auto& [code, kind] : table) {
    EXPECT_EQ(sqlite::error_kind(code), kind) << code;
    const sqlite::SqliteError error(code, "m");
    EXPECT_EQ(core::utils::describe(error), kind + ": m");
  }
}

TEST(SqliteConnection, ReportsTheEnginesKindAndMessage) {
  vxl_test::TempDir dir;
  // FAIL() returns from this lambda only, so the checks after a failed one still run. An error of
  // another type is not caught here and ends the test.
  const auto expect_error = [](auto&& body, const std::string& text) {
    try {
      body();
      FAIL() << "no error";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_EQ(core::utils::describe(e), text);
    }
  };
  // A read-only open must not create the file it misses; the stat after it checks that nothing was
  // left behind.
  expect_error([&] { sqlite::Connection(dir.file("absent.db"), sqlite::OpenMode::read_only); },
               "OperationalError: unable to open database file");
  EXPECT_FALSE(fs::stat_if_exists(dir.file("absent.db")));

  // The file must not be empty, since SQLite takes a zero-byte file for a valid empty database.
  // SQLite reads the header lazily, so the query belongs in the lambda together with the
  // constructor.
  fs::write_file(dir.file("text.db"), std::string(2048, 't'));
  expect_error(
      [&] {
        sqlite::Connection connection(dir.file("text.db"), sqlite::OpenMode::read_only);
        connection.query_column("SELECT name FROM sqlite_master");
      },
      "DatabaseError: file is not a database");

  vxl_test::make_database(dir.file("a.db"), "CREATE TABLE t (x INTEGER PRIMARY KEY, y TEXT NOT NULL);");
  sqlite::Connection writer(dir.file("a.db"), sqlite::OpenMode::read_write);
  expect_error([&] { writer.execute("INSERT INTO t VALUES (1, NULL)"); },
               "IntegrityError: NOT NULL constraint failed: t.y");
  // The refused insert left no row, so the same statement breaks the same constraint again. The
  // extended code is 1299, which is 19 + 5 * 256, and its primary part is 19, SQLITE_CONSTRAINT.
  try {
    writer.execute("INSERT INTO t VALUES (1, NULL)");
  } catch (const sqlite::SqliteError& e) {
    EXPECT_EQ(e.primary_code(), SQLITE_CONSTRAINT);
    EXPECT_EQ(e.extended_code(), SQLITE_CONSTRAINT_NOTNULL);
  }
  // SQLite resolves column names while compiling, so the error comes from prepare, before any
  // step.
  expect_error([&] { writer.prepare("SELECT missing_column FROM t"); }, "OperationalError: no such column: missing_column");

  sqlite::Connection reader(dir.file("a.db"), sqlite::OpenMode::read_only);
  // The row satisfies the table's constraints, so only the open mode can cause the refusal.
  expect_error([&] { reader.execute("INSERT INTO t VALUES (2, 'b')"); },
               "OperationalError: attempt to write a readonly database");
}

TEST(SqliteStatement, BindsAndReadsEveryType) {
  vxl_test::TempDir dir;
  sqlite::Connection db(dir.file("s.db"), sqlite::OpenMode::read_write_create);
  db.execute("CREATE TABLE v (i INTEGER, r REAL, t TEXT, b BLOB, n TEXT)");
  auto insert = db.prepare("INSERT INTO v VALUES (?, ?, ?, ?, ?)");
  // Parameters count from 1, while the columns read below count from 0.
  insert.bind(1, std::int64_t{-7}).bind(2, 2.5).bind(3, std::string_view("t\xc3\xa9xt"));
  // The length is given because the blob begins with a zero byte; without it the string would end
  // there and be empty.
  insert.bind_blob(4, std::string("\0\x01\x02", 3)).bind_null(5);
  // An INSERT yields no row, so false means that the statement ran to its end.
  EXPECT_FALSE(insert.step());

  auto select = db.prepare("SELECT i, r, t, b, n FROM v");
  ASSERT_TRUE(select.step());
  EXPECT_EQ(select.column_count(), 5);
  EXPECT_EQ(select.column_name(2), "t");
  EXPECT_EQ(select.column_int64(0), -7);
  EXPECT_EQ(select.column_double(1), 2.5);
  EXPECT_EQ(select.column_text(2), "t\xc3\xa9xt");
  EXPECT_EQ(select.column_blob(3), std::string("\0\x01\x02", 3));
  EXPECT_EQ(select.column_type(4), sqlite::ColumnType::null);
  // NULL reads as no value, distinct from an empty string.
  EXPECT_EQ(select.column_text(4), std::nullopt);
  // SQLite converts the stored integer when text is asked for.
  EXPECT_EQ(select.column_text(0), "-7");
  EXPECT_FALSE(select.step());
  // Reset rewinds the compiled statement, so the single row comes out again.
  select.reset();
  EXPECT_TRUE(select.step());
}

TEST(SqliteConnection, WaitsForALockedDatabaseThenReportsItBusy) {
  vxl_test::TempDir dir;
  vxl_test::make_database(dir.file("l.db"), "CREATE TABLE t (x);");
  sqlite::Connection holder(dir.file("l.db"), sqlite::OpenMode::read_write);
  // No COMMIT follows, so the lock lasts until the holder closes at the end of the test.
  holder.execute("BEGIN EXCLUSIVE");
  sqlite::Connection reader(dir.file("l.db"), sqlite::OpenMode::read_only);
  // The wait is the busy timeout; shorten it here to keep the test fast.
  sqlite3_busy_timeout(reader.handle(), 50);
  try {
    // Opening takes no lock; the first real read is what meets the holder's.
    reader.query_column("SELECT count(*) FROM t");
    FAIL();
  } catch (const sqlite::SqliteError& e) {
    EXPECT_EQ(core::utils::describe(e), "OperationalError: database is locked");
  }
  // The wait above used 50 ms, so the normal timeout is checked as a constant.
  EXPECT_EQ(sqlite::BUSY_TIMEOUT_MS, 5000);
}

}  // namespace

namespace {

// SQLite reads a file name, a URI's path and SQL up to U+0000 ("%00" in a
// URI): a text holding one would open another file or run other SQL.
using sqlite::Connection;
using sqlite::OpenMode;

TEST(SqliteConnection, TextsHoldingNulAreRefusedWhole) {
  test_support::ScratchDir dir;
  const std::string file = dir.path("a.db");
  // Cut at the NUL, this name would be a.db itself and the open would create it; the lstat below
  // shows that it did not.
  EXPECT_THROW(Connection(file + std::string("\0b", 2), OpenMode::read_write_create),
               core::utils::ValueError);
  EXPECT_THROW(Connection::open_read_only_uri("file:///" + file + "%00b?mode=ro"), core::utils::ValueError);
  EXPECT_FALSE(core::platform::fs::lstat_if_exists(file));
  Connection connection(file, OpenMode::read_write_create);
  // The length 33 is the 18 characters of the CREATE, the NUL, the 13 of the DROP and the
  // literal's own terminator.
  EXPECT_THROW(connection.execute(std::string("CREATE TABLE t(a);\0DROP TABLE t;", 33)),
               core::utils::ValueError);
  // A NUL is refused even at the very end, with no SQL after it.
  EXPECT_THROW(connection.query_column(std::string("SELECT 1\0", 9)), core::utils::ValueError);
}

}  // namespace
