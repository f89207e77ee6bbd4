// Checkpoints, the compaction decision, compact copies and primary-key
// coercion over real SQLite files.

#include <gtest/gtest.h>

#include <string>

#include "core/database/engine.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace engine = core::database::engine;
namespace sqlite = core::database::sqlite;
namespace tools = core::database::tools;
using core::utils::value::Value;
using test_support::ScratchDir;

// A statement that runs after this prefix sees the integers 1..2000 as `series`.
constexpr const char* kSeries =
    "WITH RECURSIVE series(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM series WHERE n < 2000) ";

// Reads the first column of the first row over a connection of its own. An empty result or a value
// that is not an integer throws, which fails the test.
std::int64_t scalar(engine::Engine& e, const std::string& sql) {
  auto c = e.connect();
  return std::get<std::int64_t>(c.exec_driver_sql(sql).at(0).at(0));
}

TEST(CheckpointTruncate, EmptiesTheLog) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  engine::Engine e = engine::make_read_write_engine(db);
  {
    // The block ends the connection before the checkpoint, since a reader or an open transaction
    // could keep SQLite from truncating the log.
    auto c = e.connect();
    c.exec_driver_sql("CREATE TABLE t (x)");
    c.exec_driver_sql(std::string(kSeries) + "INSERT INTO t SELECT n FROM series WHERE n <= 2000");
  }
  // Proves that the log held something; otherwise a size of zero afterwards would show nothing.
  // The engine stays alive throughout, because SQLite removes the log when the last connection
  // closes.
  ASSERT_GT(fs::stat(db + "-wal").size, 0u);
  tools::checkpoint_truncate::checkpoint_truncate(e);
  EXPECT_EQ(fs::stat(db + "-wal").size, 0u);
}

class ShouldCompact : public ::testing::Test {
 protected:
  ScratchDir dir;
  // Declared after dir, because its initializer uses it.
  std::string db = dir.path("inventory.db");
  // 4 pages, one of them free: exactly 0.25.
  void make_quarter_free() {
    // Page 1 holds the schema, and a, c and b take one page each. Dropping b puts its page on the
    // free list, and with auto_vacuum off the file keeps it: 1 of 4 pages is free. The page size
    // and auto_vacuum have to be set before the first table is created.
    sqlite::Connection c(db, sqlite::OpenMode::read_write_create);
    c.execute("PRAGMA page_size=4096; PRAGMA auto_vacuum=NONE; CREATE TABLE a (x); CREATE TABLE c (x);"
              "CREATE TABLE b (x); DROP TABLE b;");
  }
};

TEST_F(ShouldCompact, FreeShareAndLogSize) {
  make_quarter_free();
  engine::Engine e = engine::make_read_only_engine(db);
  ASSERT_EQ(scalar(e, "PRAGMA page_count"), 4);
  ASSERT_EQ(scalar(e, "PRAGMA freelist_count"), 1);
  // The default share has to accept exactly 0.25, while 0.26 just misses.
  EXPECT_TRUE(tools::should_compact(e, db));
  EXPECT_FALSE(tools::should_compact(e, db, 0.26));
  // Below the free share: the log decides, threshold included; no log is 0 bytes.
  EXPECT_FALSE(tools::should_compact(e, db, 0.5, 1));
  // Filler bytes are enough, as only the size of the log counts: 1000 bytes meet a threshold of
  // 1000 and miss 1001 by one.
  fs::write_file(db + "-wal", std::string(1000, 'w'));
  EXPECT_TRUE(tools::should_compact(e, db, 0.5, 1000));
  EXPECT_FALSE(tools::should_compact(e, db, 0.5, 1001));
  EXPECT_TRUE(tools::should_compact(e, db));  // defaults again for the next call
}

TEST_F(ShouldCompact, EmptyDatabaseHasNoFreeShare) {
  fs::write_file(db, "");
  engine::Engine e = engine::make_read_only_engine(db);
  // An empty file has no pages, so the share would be 0 divided by 0. It has to count as nothing
  // free, even against a threshold as small as 1e-9.
  EXPECT_FALSE(tools::should_compact(e, db, 1e-9));
  // The log is that of the path given, whatever database the engine reads
  // (SQLite discards a log beside an empty database file when it opens it).
  const std::string other = dir.path("other.db");
  // The default log threshold is 32 MiB, inclusive: 33554432 bytes are enough, one byte fewer is
  // not.
  fs::write_file(other + "-wal", std::string(32 * 1024 * 1024, '\0'));
  EXPECT_TRUE(tools::should_compact(e, other));
  fs::write_file(other + "-wal", std::string(32 * 1024 * 1024 - 1, '\0'));
  EXPECT_FALSE(tools::should_compact(e, other));
}

TEST(VacuumInto, WritesACompactCopyAndRefusesAnExistingFile) {
  ScratchDir dir;
  const std::string db = dir.path("inventory.db");
  engine::Engine e = engine::make_read_write_engine(db);
  {
    auto c = e.connect();
    c.exec_driver_sql("CREATE TABLE t (x)");
    c.exec_driver_sql(std::string(kSeries) + "INSERT INTO t SELECT randomblob(500) FROM series WHERE n <= 400");
    // Leaves 10 of 400 rows. The emptied pages stay in the source file, so a compact copy has to
    // come out smaller.
    c.exec_driver_sql("DELETE FROM t WHERE rowid > 10");
  }
  const std::string copy = dir.path("compact.db");
  tools::vacuum_into::vacuum_into(e, copy);
  {
    sqlite::Connection c(copy, sqlite::OpenMode::read_only);
    EXPECT_EQ(c.query_column("SELECT count(*) FROM t").at(0), "10");
    EXPECT_EQ(c.query_column("PRAGMA freelist_count").at(0), "0");
  }
  EXPECT_LT(fs::stat(copy).size, fs::stat(db).size);
  EXPECT_EQ(fs::stat(db + "-wal").size, 0u);  // checkpointed first

  fs::write_file(dir.path("taken.db"), "not empty");
  // SQLite refuses to vacuum into an existing file that is not empty, and the content has to
  // survive the refusal.
  EXPECT_THROW(tools::vacuum_into::vacuum_into(e, dir.path("taken.db")), sqlite::SqliteError);
  EXPECT_EQ(fs::read_file(dir.path("taken.db")), "not empty");
  // The missing parent folder is an error and is not created.
  EXPECT_THROW(tools::vacuum_into::vacuum_into(e, dir.path("no/such/folder.db")), sqlite::SqliteError);
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("no")));
  // The engine still hands out connections with their own transactions.
  auto c = e.connect();
  // Checked after two failed copies, when a transaction left open by one of them would show.
  EXPECT_FALSE(c.in_transaction());
  c.exec_driver_sql("BEGIN");
  EXPECT_TRUE(c.in_transaction());
}

TEST(CastPk, FollowsPythonsInt) {
  using tools::cast_pk::cast_pk;
  EXPECT_EQ(cast_pk(Value("42")), Value(42));
  // As in Python, surrounding blanks are ignored and a single underscore may stand between digits.
  // The refusals below cover a doubled and a leading underscore.
  EXPECT_EQ(cast_pk(Value(" 1_0 ")), Value(10));
  EXPECT_EQ(cast_pk(Value("-7")), Value(-7));
  EXPECT_EQ(cast_pk(Value("\u0663\u0664")), Value(34));  // Arabic-Indic digits
  // Too large for 64 bits, so the result has to be a big integer and not an overflow.
  EXPECT_EQ(cast_pk(Value("123456789012345678901234567890")),
            Value(core::utils::bigint::BigInt::from_decimal_digits("123456789012345678901234567890")));
  EXPECT_EQ(cast_pk(Value(5)), Value(5));
  // A bool is an int in Python and passes through as it is, without becoming 1.
  EXPECT_TRUE(cast_pk(Value(true)).is_bool());
  const Value uuid(core::utils::uuid::parse("12345678-1234-5678-1234-567812345678"));
  // A UUID value is accepted unchanged, but the same UUID as text is refused below, because text
  // is only ever read as an integer.
  EXPECT_EQ(cast_pk(uuid), uuid);
  struct Refusal {
    Value value;
    std::string message;
  };
  // Text that does not parse gets the message of Python's int(). Other types are refused by type
  // name, among them bytes, which int() itself would accept.
  const std::vector<Refusal> refusals = {
      {Value("abc"), "invalid literal for int() with base 10: 'abc'"},
      {Value("12345678-1234-5678-1234-567812345678"),
       "invalid literal for int() with base 10: '12345678-1234-5678-1234-567812345678'"},
      {Value("1__0"), "invalid literal for int() with base 10: '1__0'"},
      {Value("_1"), "invalid literal for int() with base 10: '_1'"},
      {Value(""), "invalid literal for int() with base 10: ''"},
      {Value(4.2), "Unsupported primary key type: <class 'float'>"},
      {Value(), "Unsupported primary key type: <class 'NoneType'>"},
      {Value::bytes("1"), "Unsupported primary key type: <class 'bytes'>"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    try {
      cast_pk(r.value);
      // Does not end the loop, so the remaining values are still tried.
      ADD_FAILURE() << "accepted";
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), r.message);
    }
  }
}

}  // namespace
