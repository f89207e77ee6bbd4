#include "core/install_preflight/normalize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/install_preflight/snapshot_test_support.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"

namespace ip = core::install_preflight::snapshot;
namespace fs = core::platform::fs;
using namespace snapshot_test;

namespace {

class NormalizeTest : public ::testing::Test {
 public:
  void SetUp() override {
    parent_ = tmp_ / "parent";
    fs::make_directory(parent_);
    user_ = tmp_ / "user";
    fs::make_directory(user_);
    master_ = fs::join(user_, "data.sqlite");
  }
  void TearDown() override { workspace_.close(); }

  // The bytes of every file beside the master, by name.
  std::vector<std::pair<std::string, std::string>> user_files() const {
    std::vector<std::pair<std::string, std::string>> files;
    auto names = fs::list_directory(user_);
    std::sort(names.begin(), names.end());
    for (const auto& name : names) files.emplace_back(name, read_bytes(fs::join(user_, name)));
    return files;
  }

  std::string capture_and_normalize() {
    const auto before = user_files();
    const ip::CapturedDatabase captured = workspace_.capture(master_, "Fam-master");
    ip::normalize_snapshot(captured.snapshot);
    EXPECT_EQ(user_files(), before) << "the user's files changed";
    return captured.snapshot;
  }

  // Only the main copy (and nothing SQLite left beside it) remains.
  void expect_single_file(const std::string& copy) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
      EXPECT_FALSE(exists(copy + suffix)) << suffix;
    }
    const std::string header = read_bytes(copy).substr(18, 2);
    EXPECT_EQ(header, std::string("\x01\x01", 2)) << "not in rollback-journal mode";
  }

  TempDir tmp_;
  std::string parent_;
  std::string user_;
  std::string master_;
  ip::SnapshotWorkspace workspace_{""};
  void make_workspace() { workspace_ = ip::SnapshotWorkspace(parent_); }
};

TEST_F(NormalizeTest, SoundRollbackJournalDatabasePasses) {
  {
    Db db(master_);
    db.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2);");
  }
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "2");
}

TEST_F(NormalizeTest, HotJournalCopyIsRolledBack) {
  // A transaction interrupted after it wrote into the database file: the
  // files are copied while it is open, as a crash would leave them.
  const std::string live = tmp_ / "live.sqlite";
  std::size_t committed_size = 0;
  {
    Db db(live);
    db.exec("PRAGMA journal_mode=DELETE; CREATE TABLE t(a, b);");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50) "
            "INSERT INTO t SELECT i, 'committed' FROM n;");
    committed_size = read_bytes(live).size();
    db.exec("PRAGMA cache_size=1; BEGIN;");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO t SELECT i, hex(randomblob(200)) FROM n;");
    db.exec("UPDATE t SET b = 'uncommitted' WHERE a <= 50;");
    ASSERT_TRUE(exists(live + "-journal"));
    copy_bytes(live, master_);
    copy_bytes(live + "-journal", master_ + "-journal");
    db.exec("ROLLBACK;");
  }
  ASSERT_GT(read_bytes(master_ + "-journal").size(), 512u);
  ASSERT_GT(read_bytes(master_).size(), committed_size) << "nothing reached the database file";
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "50");
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t WHERE b = 'committed'"), "50");
  EXPECT_TRUE(exists(master_ + "-journal"));  // the user's hot journal stays as it was
}

TEST_F(NormalizeTest, WalCopyIsCheckpointedIntoTheMainCopy) {
  Db db(master_);  // stays open, as the application's connection would
  db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  db.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);");
  ASSERT_GT(read_bytes(master_ + "-wal").size(), 0u);
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "3");
  EXPECT_EQ(db.text("SELECT count(*) FROM t"), "3");
}

TEST_F(NormalizeTest, WalModeWithoutLogIsSwitchedToRollbackJournal) {
  {
    Db db(master_);
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1);");
  }
  ASSERT_FALSE(exists(master_ + "-wal"));
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "1");
}

TEST_F(NormalizeTest, DamagedCopiesAreIntegrityErrors) {
  make_workspace();
  write_bytes(master_, std::string(4096, 'x'));
  const ip::CapturedDatabase not_a_database = workspace_.capture(master_, "A");
  try {
    ip::normalize_snapshot(not_a_database.snapshot);
    FAIL() << "no error";
  } catch (const ip::SnapshotIntegrityError& e) {
    EXPECT_EQ(e.message(), "DatabaseError: file is not a database");
    EXPECT_TRUE(e.cause());
  }

  // An index that no longer matches its table: the check reports rows.
  fs::remove_file(master_);
  {
    Db db(master_);
    db.exec("CREATE TABLE t(a, b); CREATE INDEX i ON t(a);");
    db.exec("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 40) "
            "INSERT INTO t SELECT x, -x FROM n;");
    db.exec("PRAGMA writable_schema=ON;");
    db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX i ON t(b)' WHERE name = 'i';");
  }
  const ip::CapturedDatabase mismatched = workspace_.capture(master_, "B");
  try {
    ip::normalize_snapshot(mismatched.snapshot);
    FAIL() << "no error";
  } catch (const ip::SnapshotIntegrityError& e) {
    const std::string prefix = "SQLite integrity check failed: ";
    ASSERT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
    EXPECT_EQ(e.message().size(), prefix.size() + 200) << e.message();
    EXPECT_NE(e.message().find("; "), std::string::npos) << e.message();
  }
}

TEST_F(NormalizeTest, LocalFailureOnTheCopyIsASnapshotError) {
  try {
    ip::normalize_snapshot(tmp_ / "no-such-copy.sqlite");
    FAIL() << "no error";
  } catch (const ip::SnapshotIntegrityError& e) {
    FAIL() << "a copy that cannot be opened is no damaged database: " << e.message();
  } catch (const ip::SnapshotError& e) {
    EXPECT_EQ(e.message(), "OperationalError: unable to open database file");
  }
}

}  // namespace
