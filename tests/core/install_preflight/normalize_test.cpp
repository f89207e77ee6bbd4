/*
 * Runs snapshot normalisation on real SQLite files and checks that a captured copy becomes one
 * sound file in rollback-journal mode while the user's files keep their bytes. The first fixture
 * calls capture and normalize_snapshot directly, and its tests must call make_workspace before
 * capturing because the parent folder is only set in SetUp. The second fixture runs the whole
 * eligibility check in an injected environment, damages the master or makes SQLite fail on the
 * copy, and compares the finding, the status and the start of the detail.
 */
#include "core/install_preflight/normalize.hpp"

#include <gtest/gtest.h>

#include <string>

#include "core/definitions.hpp"
#include "core/install_preflight/service.hpp"
#include "core/install_preflight/settings_source.hpp"
#include "core/install_preflight/snapshot_test_support.hpp"
#include "core/install_preflight/snapshot_workspace.hpp"
#include "support/faulty_sqlite.hpp"
#include "support/family_databases.hpp"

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
  // Closes the workspace while the temporary folder around it still exists.
  void TearDown() override { workspace_.close(); }

  // The bytes of every file beside the master, by name.
  std::vector<std::pair<std::string, std::string>> user_files() const {
    std::vector<std::pair<std::string, std::string>> files;
    auto names = fs::list_directory(user_);
    // The order of a directory listing is not fixed; sorting makes two listings comparable.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) files.emplace_back(name, read_bytes(fs::join(user_, name)));
    return files;
  }

  // Compares the user's whole folder before and after, not just the master, so a log or journal
  // created or removed beside it fails the test as well. The comparison does not stop the test,
  // and the path of the copy is returned for further checks.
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
    // Bytes 18 and 19 of a SQLite header are the write and read format versions: 1 means rollback
    // journal, 2 means WAL.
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
    // The inner scope closes the connection before the capture, so this case has no open
    // transaction and no side file.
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
    // The size with only the committed rows, kept to prove later that uncommitted pages reached
    // the file.
    committed_size = read_bytes(live).size();
    // With so small a cache SQLite must write changed pages to the file before the commit. With a
    // larger one they could stay in memory, and the copied file would have nothing to roll back.
    db.exec("PRAGMA cache_size=1; BEGIN;");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO t SELECT i, hex(randomblob(200)) FROM n;");
    // Also overwrites the 50 committed rows, so the rollback has to restore old content and not
    // merely drop the 2000 added rows. The later count of 'committed' checks exactly this.
    db.exec("UPDATE t SET b = 'uncommitted' WHERE a <= 50;");
    ASSERT_TRUE(exists(live + "-journal"));
    // Both files must be copied before the ROLLBACK below, which restores the database and, in
    // DELETE mode, removes the journal.
    copy_bytes(live, master_);
    copy_bytes(live + "-journal", master_ + "-journal");
    db.exec("ROLLBACK;");
  }
  // A journal header fills one sector, commonly 512 bytes, so a longer file also holds saved
  // pages.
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
  // Without automatic checkpoints the table and its rows stay in the log. A copy whose log was
  // ignored would therefore lack them, and the count of 3 would fail.
  db.exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
  db.exec("CREATE TABLE t(a); INSERT INTO t VALUES (1), (2), (3);");
  ASSERT_GT(read_bytes(master_ + "-wal").size(), 0u);
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "3");
  // The connection that was open all along still reads its rows, so normalising the copy did not
  // disturb it.
  EXPECT_EQ(db.text("SELECT count(*) FROM t"), "3");
}

TEST_F(NormalizeTest, WalModeWithoutLogIsSwitchedToRollbackJournal) {
  {
    Db db(master_);
    db.exec("PRAGMA journal_mode=WAL; CREATE TABLE t(a); INSERT INTO t VALUES (1);");
  }
  // Closing the last connection checkpoints the log and deletes it, but the header still says WAL.
  // The mode switch is thus the only work left for normalisation.
  ASSERT_FALSE(exists(master_ + "-wal"));
  make_workspace();
  const std::string copy = capture_and_normalize();
  expect_single_file(copy);
  EXPECT_EQ(query_read_only(copy, "SELECT count(*) FROM t"), "1");
}

TEST_F(NormalizeTest, DamagedCopiesAreIntegrityErrors) {
  make_workspace();
  write_bytes(master_, std::string(4096, 'x'));
  // The capture stands outside the try block: it has to copy even a file that is no database, and
  // the error must come from normalisation.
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
    // The index was built from a, with keys 1 to 40, but its definition now names b, which holds
    // -1 to -40. No entry matches its row, so the integrity check has many problems to report.
    db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX i ON t(b)' WHERE name = 'i';");
  }
  const ip::CapturedDatabase mismatched = workspace_.capture(master_, "B");
  try {
    ip::normalize_snapshot(mismatched.snapshot);
    FAIL() << "no error";
  } catch (const ip::SnapshotIntegrityError& e) {
    const std::string prefix = "SQLite integrity check failed: ";
    ASSERT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
    // The reported rows are joined with "; " and the text is cut to 200 characters, which with the
    // 31 of the prefix makes 231.
    EXPECT_EQ(e.message().size(), prefix.size() + 200) << e.message();
    EXPECT_NE(e.message().find("; "), std::string::npos) << e.message();
  }
}

TEST_F(NormalizeTest, LocalFailureOnTheCopyIsASnapshotError) {
  try {
    // Takes a path directly, so no workspace is needed. The missing file must be reported and not
    // created as an empty database.
    ip::normalize_snapshot(tmp_ / "no-such-copy.sqlite");
    FAIL() << "no error";
  } catch (const ip::SnapshotIntegrityError& e) {
    // Caught ahead of SnapshotError so that an integrity error cannot pass for the general kind.
    FAIL() << "a copy that cannot be opened is no damaged database: " << e.message();
  } catch (const ip::SnapshotError& e) {
    EXPECT_EQ(e.message(), "OperationalError: unable to open database file");
  }
}

// What the whole check makes of a copy that normalisation cannot bring to a
// sound state: a fault of the user's file is a corrupt database (the release
// may not take it over), a fault of the copy's surroundings a failed snapshot
// (the check cannot tell).
class NormalizeFindings : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = tmp_ / "profile";
    data_dir_ = fs::join(profile_, "data");
    temp_ = fs::join(profile_, "Temp");
    fs::make_directories(data_dir_);
    fs::make_directories(temp_);
    // The check looks for the master by its family name in the data folder, so the file name is
    // built from the same constant.
    master_ = fs::join(data_dir_, std::string(core::definitions::COMPONENT_CATALOG) + ".db");
  }

  // Runs the check with the identity, settings, folders and clock all replaced, so the result
  // depends on neither the real user nor the time of day.
  core::install_preflight::contracts::EligibilityResult assess() {
    namespace ipf = core::install_preflight;
    ipf::PreflightEnvironment env;
    env.resolve_identity = [this] {
      return ipf::contracts::UserIdentity{"S-1-5-21-1-2-3-1001", profile_, false};
    };
    env.settings_source = [](const ipf::contracts::UserIdentity&) {
      // The cast gives the lambda the base pointer as its return type.
      return std::static_pointer_cast<ipf::settings_source::SettingsSource>(
          std::make_shared<ipf::settings_source::MappingSettingsSource>(
              std::make_shared<ipf::settings_source::MappingSettingsSource::Mapping>()));
    };
    env.data_dir = [this] { return data_dir_; };
    env.snapshot_parent = [this] { return temp_; };
    env.now = [] { return ipf::DateTime{2026, 12, 26, 9, 0, 0, 0, 0}; };
    return ipf::assess_eligibility({"example-session-0001", "C:/Program Files/Vexlo"}, &env);
  }

  TempDir tmp_;
  std::string profile_, data_dir_, temp_, master_;
};

// The header's schema format number (bytes 44 to 47, big-endian).
void set_schema_format(const std::string& path, unsigned char format) {
  std::string bytes = read_bytes(path);
  ASSERT_GT(bytes.size(), 100u);
  bytes[44] = bytes[45] = bytes[46] = '\0';
  // Format 5 gives the bytes 0, 0, 0, 5. SQLite knows formats up to 4 and refuses to read the
  // schema of a higher one.
  bytes[47] = static_cast<char>(format);
  overwrite_in_place(path, bytes);
}

// Overwrites one whole page after the first with bytes no b-tree page has.
void damage_page(const std::string& path) {
  std::string bytes = read_bytes(path);
  // The page size is stored big-endian at bytes 16 and 17: 0x10 and 0x00 give 4096.
  const std::size_t page = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  ASSERT_GE(bytes.size(), 3 * page) << "too few pages to damage one";
  // With pages of 4096 bytes this fills bytes 4096 to 8191. The first page keeps the header and
  // the schema root, so the file still looks like a database when opened.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(page),
            bytes.begin() + static_cast<std::ptrdiff_t>(2 * page), '\x5a');
  overwrite_in_place(path, bytes);
}

// The first three cases damage the master itself and expect a corrupt, ineligible result. The last
// two leave it sound and make SQLite fail on the copy, which must end as unknown.
TEST_F(NormalizeFindings, EachFaultHasItsFindingAndStatus) {
  namespace ipf = core::install_preflight;
  using ipf::contracts::EligibilityStatus;
  using ipf::contracts::FindingCode;
  using test_support::SqliteFault;
  struct Case {
    const char* name;
    std::function<void(const std::string& master)> prepare;
    std::optional<SqliteFault> fault;  // of the files in the snapshot folder
    FindingCode code;
    EligibilityStatus status;
    std::string detail_start;
  };
  // Starts from a sound database of the current schema, so the damage or fault added afterwards is
  // the only reason for the finding.
  const auto current = [](const std::string& master) {
    vxl_test::make_family_database(master, core::definitions::COMPONENT_CATALOG,
                                   vxl_test::DatabaseState::current);
  };
  const std::vector<Case> cases = {
      {"schema format 5",
       [&](const std::string& m) { current(m); set_schema_format(m, 5); }, std::nullopt,
       FindingCode::CORRUPT_DATABASE, EligibilityStatus::INELIGIBLE,
       "OperationalError: unsupported file format"},
      {"damaged page", [&](const std::string& m) { current(m); damage_page(m); }, std::nullopt,
       FindingCode::CORRUPT_DATABASE, EligibilityStatus::INELIGIBLE, ""},
      {"header of another kind",
       [](const std::string& m) {
         vxl_test::make_family_database(m, core::definitions::COMPONENT_CATALOG,
                                        vxl_test::DatabaseState::corrupt);
       },
       std::nullopt, FindingCode::CORRUPT_DATABASE, EligibilityStatus::INELIGIBLE,
       "DatabaseError: file is not a database"},
      {"copy that cannot be opened", current, SqliteFault::cannot_open,
       FindingCode::SNAPSHOT_FAILED, EligibilityStatus::UNKNOWN,
       "OperationalError: unable to open database file"},
      {"full disk", current, SqliteFault::disk_full, FindingCode::SNAPSHOT_FAILED,
       EligibilityStatus::UNKNOWN, "OperationalError: database or disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(master_);
    const std::string before = read_bytes(master_);
    std::optional<ipf::contracts::EligibilityResult> result;
    {
      // The full disk shows when the copy's log is written back into it.
      std::optional<Db> writer;
      if (c.fault == SqliteFault::disk_full) {
        writer.emplace(master_);
        writer->exec("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
        // This committed table exists only in the log, so normalising the copy has to write pages
        // and meets the full disk.
        writer->exec("CREATE TABLE pending_rows(a); INSERT INTO pending_rows VALUES (1);");
        ASSERT_GT(read_bytes(master_ + "-wal").size(), 0u);
      }
      // Read again because the switch to WAL has changed the master since the first reading.
      const std::string user_bytes = read_bytes(master_);
      std::optional<test_support::FaultySqlite> faulty;
      if (c.fault) faulty.emplace(*c.fault, "vxl-preflight-");
      result = assess();
      if (faulty) {
        // Guards against a case that passes without its fault having been triggered.
        EXPECT_GT(faulty->faults(), 0) << "the fault never happened";
      }
      EXPECT_EQ(read_bytes(master_), user_bytes) << "the user's file changed";
    }
    // Cases with a fault are left out, as the writer's closing checkpoint may change the master.
    if (!c.fault) {
      EXPECT_EQ(read_bytes(master_), before);
    }
    const ipf::contracts::Finding* found = nullptr;
    for (const auto& f : result->findings) {
      if (f.family == std::string(core::definitions::COMPONENT_CATALOG)) found = &f;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->code, c.code);
    EXPECT_EQ(result->status, c.status);
    ASSERT_TRUE(found->detail.has_value());
    EXPECT_EQ(found->detail->rfind(c.detail_start, 0), 0u) << *found->detail;
    EXPECT_TRUE(fs::list_directory(temp_).empty()) << "a snapshot folder was left behind";
    // All cases share one master path, so side files from one case must not reach the next.
    for (const auto& name : fs::list_directory(data_dir_)) fs::remove_file(fs::join(data_dir_, name));
  }
}

}  // namespace
