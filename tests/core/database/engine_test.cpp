// SQLite engines over real files: their connection settings, the pool and
// the read-only engine's file names.

#include "core/database/engine.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"

namespace {

namespace fs = core::platform::fs;
namespace engine = core::database::engine;
namespace sqlite = core::database::sqlite;
using test_support::ScratchDir;

std::string pragma(engine::PooledConnection& connection, const std::string& name) {
  const auto rows = connection.exec_driver_sql("PRAGMA " + name);
  const engine::SqlValue& value = rows.at(0).at(0);
  if (const auto* i = std::get_if<std::int64_t>(&value)) return std::to_string(*i);
  return std::get<std::string>(value);
}

// Writes a file whose table t holds the single row 7, which the read tests look for. It uses the
// driver without an engine, so none of the engine's settings touch the file.
void make_database(const std::string& path) {
  sqlite::Connection connection(path, sqlite::OpenMode::read_write_create);
  connection.execute("CREATE TABLE t (x INTEGER); INSERT INTO t VALUES (7);");
}

TEST(EngineSettings, ReadWriteConnectionsHaveTheFixedPragmas) {
  ScratchDir dir;
  engine::Engine e = engine::make_read_write_engine(dir.path("new/sub/inventory.db"));
  // The folders at once, the file only with the first connection.
  EXPECT_TRUE(fs::stat_if_exists(dir.path("new/sub")));
  EXPECT_FALSE(fs::lstat_if_exists(dir.path("new/sub/inventory.db")));
  EXPECT_EQ(e.url(), engine::sqlite_url(dir.path("new/sub/inventory.db"), false));
  {
    // The values are read from a connection the engine hands out, since SQLite keeps foreign_keys,
    // synchronous, busy_timeout and query_only per connection. Another connection to the same file
    // would show its own.
    auto c = e.connect();
    EXPECT_EQ(pragma(c, "foreign_keys"), "1");
    EXPECT_EQ(pragma(c, "journal_mode"), "wal");
    EXPECT_EQ(pragma(c, "synchronous"), "1");  // NORMAL
    EXPECT_EQ(pragma(c, "busy_timeout"), "5000");
    EXPECT_EQ(pragma(c, "query_only"), "0");
    c.exec_driver_sql("CREATE TABLE t (x INTEGER)");
  }
  // The connection is back in the pool but still open. SQLite removes the -wal file when the last
  // connection closes, so finding it here also shows that the pool kept the connection.
  EXPECT_TRUE(fs::lstat_if_exists(dir.path("new/sub/inventory.db-wal")));
}

TEST(EngineSettings, ReadOnlyConnectionsRefuseChanges) {
  ScratchDir dir;
  const std::string path = dir.path("inventory.db");
  make_database(path);
  engine::Engine e = engine::make_read_only_engine(path);
  auto c = e.connect();
  EXPECT_EQ(pragma(c, "query_only"), "1");
  EXPECT_EQ(pragma(c, "foreign_keys"), "1");
  EXPECT_EQ(pragma(c, "busy_timeout"), "5000");
  EXPECT_EQ(pragma(c, "journal_mode"), "delete");  // left as the file has it
  try {
    c.exec_driver_sql("INSERT INTO t VALUES (8)");
    FAIL() << "insert accepted";
  } catch (const sqlite::SqliteError& e) {
    EXPECT_EQ(e.primary_code(), 8);  // SQLITE_READONLY
    EXPECT_STREQ(e.type_name(), "OperationalError");
  }
  // The seeded row is still the only one, and the connection remains usable for reading after the
  // refused insert.
  EXPECT_EQ(std::get<std::int64_t>(c.exec_driver_sql("SELECT count(*) FROM t").at(0).at(0)), 1);
}

TEST(EngineSettings, ReadOnlyEngineReadsNamesThatAreUriSyntax) {
  ScratchDir dir;
  // These names hold characters with a meaning in a URI: # starts the fragment, ? starts the
  // query, and %41 decodes to A. Passed on unescaped, %41.db would lead to A.db.
  for (const char* name : {"a#b.db", "50%.db", "%41.db", "q?x.db"}) {
    // Windows does not allow ? in a file name, so that case cannot be set up there.
    if (test_support::kWindowsBuild && std::string(name).find('?') != std::string::npos) continue;
    SCOPED_TRACE(name);
    const std::string path = dir.path(name);
    make_database(path);
    // Taken before the engine exists and compared once the engine and its connection are gone, so
    // a side file or a database created under a misread name would show up.
    const auto before = test_support::file_tree(dir.path());
    {
      engine::Engine e = engine::make_read_only_engine(path);
      auto c = e.connect();
      EXPECT_EQ(std::get<std::int64_t>(c.exec_driver_sql("SELECT x FROM t").at(0).at(0)), 7);
    }
    EXPECT_EQ(test_support::file_tree(dir.path()), before);  // nothing created beside it
  }
}

TEST(EngineSettings, ReadOnlyEngineRefusesAMissingFileAndCreatesNothing) {
  ScratchDir dir;
  const std::string path = dir.path("absent/inventory.db");
  try {
    engine::make_read_only_engine(path);
    FAIL() << "engine made";
  } catch (const core::utils::FileNotFoundError& e) {
    EXPECT_EQ(e.message(), "Unable to make read only engine: No such file: " + path);
  }
  // Not even the folder absent is made, unlike the read-write engine, which creates missing
  // folders at once.
  EXPECT_TRUE(test_support::file_tree(dir.path()).empty());
}

TEST(EngineSettings, ReadOnlyEngineFollowsLinks) {
  ScratchDir dir;
  make_database(dir.path("target.db"));
  // Creating a symbolic link can need a privilege, as on Windows, so a failure here skips the test
  // and does not fail it.
  try {
    fs::create_symlink(dir.path("target.db"), dir.path("link.db"));
    fs::create_symlink(dir.path("gone.db"), dir.path("dangling.db"));
  } catch (const core::utils::OSError&) {
    GTEST_SKIP() << "symbolic links cannot be created here";
  }
  engine::Engine e = engine::make_read_only_engine(dir.path("link.db"));
  auto c = e.connect();
  EXPECT_EQ(std::get<std::int64_t>(c.exec_driver_sql("SELECT x FROM t").at(0).at(0)), 7);
  // The link itself exists but its target does not, so the existence check has to look through the
  // link to refuse it.
  EXPECT_THROW(engine::make_read_only_engine(dir.path("dangling.db")), core::utils::FileNotFoundError);
}

TEST(EngineSettings, FolderPassesTheCheckAndFailsOnConnect) {
  ScratchDir dir;
  fs::make_directory(dir.path("folder.db"));
  // A folder exists, so making the engine succeeds. The error comes from SQLite, when the first
  // connection tries to open the folder as a database.
  engine::Engine e = engine::make_read_only_engine(dir.path("folder.db"));
  EXPECT_THROW(e.connect(), sqlite::SqliteError);
}

TEST(EngineUrls, Forms) {
  EXPECT_EQ(engine::sqlite_url("D:/data/inventory.db", true),
            "sqlite:///file:D:/data/inventory.db?mode=ro&cached=shared&uri=true");
  // sqlite_url_of_text keeps the text as given, backslashes included, while sqlite_url on Windows
  // turns them into forward slashes.
  EXPECT_EQ(engine::sqlite_url_of_text("D:\\data\\inventory.db", false), "sqlite:///D:\\data\\inventory.db");
  if (test_support::kWindowsBuild) {
    EXPECT_EQ(engine::sqlite_url("D:\\data\\inventory.db", false), "sqlite:///D:/data/inventory.db");
  }
}

// Makes an engine that counts its new connections in `opened` and fails the first `fail_first` of
// them. The listener holds references to both integers, so they must live as long as the engine
// can open connections.
engine::Engine counting_engine(const std::string& path, int& opened, int& fail_first) {
  engine::EngineSettings settings;
  settings.file_name = path;
  settings.listener = [&opened, &fail_first](sqlite::Connection& c) {
    ++opened;
    if (fail_first > 0) {
      --fail_first;
      c.execute("PRAGMA no_such_thing; SELECT * FROM no_such_table");
    }
    engine::_sqlite_pragmas(c);
  };
  return engine::Engine(std::move(settings));
}

TEST(EnginePool, ListenerRunsOncePerNewConnectionAndAFailureFailsOneAttempt) {
  ScratchDir dir;
  int opened = 0;
  int fail_first = 1;
  engine::Engine e = counting_engine(dir.path("pool.db"), opened, fail_first);
  // The listener counts before it throws, so this attempt already makes opened 1. The two
  // connections below bring it to 3.
  EXPECT_THROW(e.connect(), sqlite::SqliteError);
  EXPECT_EQ(e.pooled(), 0u);
  {
    auto a = e.connect();
    // a is still checked out and cannot be shared, so this opens another connection.
    auto b = e.connect();
    EXPECT_EQ(opened, 3);
  }
  EXPECT_EQ(e.pooled(), 2u);
  {
    auto c = e.connect();  // reused: the listener does not run again
    EXPECT_EQ(opened, 3);
    EXPECT_EQ(pragma(c, "journal_mode"), "wal");
  }
  e.dispose();
  EXPECT_EQ(e.pooled(), 0u);
}

TEST(EnginePool, AConnectionGoesBackOutsideAnyTransaction) {
  ScratchDir dir;
  int opened = 0;
  int fail_first = 0;
  engine::Engine e = counting_engine(dir.path("pool.db"), opened, fail_first);
  {
    auto c = e.connect();
    c.exec_driver_sql("CREATE TABLE t (x INTEGER)");
    c.exec_driver_sql("BEGIN");
    c.exec_driver_sql("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(c.in_transaction());
  }
  auto c = e.connect();
  // Still 1, so this is the same connection that went back with its BEGIN open. The insert has
  // been rolled back, while table t, created before the BEGIN, is still there.
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(c.in_transaction());
  EXPECT_EQ(std::get<std::int64_t>(c.exec_driver_sql("SELECT count(*) FROM t").at(0).at(0)), 0);
}

TEST(EnginePool, PrePingReplacesABrokenConnection) {
  ScratchDir dir;
  const std::string path = dir.path("pool.db");
  make_database(path);
  int opened = 0;
  engine::EngineSettings settings;
  settings.file_name = path;
  settings.listener = [&opened](sqlite::Connection&) { ++opened; };
  engine::Engine e(std::move(settings));
  {
    auto c = e.connect();
    EXPECT_EQ(opened, 1);
    // Broken for the next checkout: a progress handler interrupts every statement.
    sqlite3_progress_handler(c.driver().handle(), 1, [](void*) { return 1; }, nullptr);
  }
  auto c = e.connect();
  // The check at checkout fails on the interrupted connection, so a new one is opened and the
  // listener runs a second time. The new connection has no progress handler, which lets the select
  // below finish.
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(std::get<std::int64_t>(c.exec_driver_sql("SELECT x FROM t").at(0).at(0)), 7);
}

TEST(EngineHooks, SeeTextParametersAndRowCount) {
  ScratchDir dir;
  engine::Engine e = engine::make_read_write_engine(dir.path("hooks.db"));
  std::vector<std::string> seen;
  engine::ExecuteHooks hooks;
  hooks.before_execute.push_back([&](const std::string& sql, const engine::Parameters& p) {
    seen.push_back("before " + sql + " " + std::to_string(p.size()));
  });
  hooks.after_execute.push_back([&](const std::string& sql, const engine::Parameters&, std::int64_t rowcount) {
    seen.push_back("after " + sql + " " + std::to_string(rowcount));
  });
  e.set_execute_hooks(std::move(hooks));
  auto c = e.connect();
  // Runs on the driver itself and so goes past the hooks, which is why the list below starts with
  // the INSERT.
  c.driver().execute("CREATE TABLE t (x INTEGER, y TEXT, z BLOB, w REAL)");
  // Two rows but four parameters, as the second row is written out in the text. The blob is built
  // with its length of 2, since a zero byte would end a plain C string at once.
  c.exec_driver_sql("INSERT INTO t VALUES (?, ?, ?, ?), (2, 'b', NULL, NULL)",
                    {std::int64_t{1}, std::string("a"), engine::Blob{std::string("\0\1", 2)}, 1.5});
  const auto rows = c.exec_driver_sql("SELECT x, y, z, w FROM t ORDER BY x");
  // A "before" entry ends with the number of parameters and an "after" entry with the row count: 4
  // and 2 for the insert, 0 and -1 for the select.
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "before INSERT INTO t VALUES (?, ?, ?, ?), (2, 'b', NULL, NULL) 4",
                      "after INSERT INTO t VALUES (?, ?, ?, ?), (2, 'b', NULL, NULL) 2",
                      "before SELECT x, y, z, w FROM t ORDER BY x 0",
                      "after SELECT x, y, z, w FROM t ORDER BY x -1"}));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (engine::Row{std::int64_t{1}, std::string("a"), engine::Blob{std::string("\0\1", 2)}, 1.5}));
  // SQL NULL arrives as std::monostate, in the blob column and the real column alike.
  EXPECT_EQ(rows[1], (engine::Row{std::int64_t{2}, std::string("b"), std::monostate{}, std::monostate{}}));
}

}  // namespace

namespace {

TEST(EngineSessions, OpenOverAPooledConnectionWithTheEnginesHooks) {
  ScratchDir dir;
  engine::Engine e = engine::make_read_write_engine(dir.path("sessions.db"));
  std::vector<std::string> seen;
  engine::ExecuteHooks hooks;
  hooks.after_execute.push_back([&](const std::string& sql, const engine::Parameters&, std::int64_t) {
    seen.push_back(sql);
  });
  e.set_execute_hooks(std::move(hooks));
  {
    std::unique_ptr<core::database::records::Session> session = e.session();
    // The connection has been through the listener.
    const auto result = session->execute_text("PRAGMA journal_mode");
    EXPECT_EQ(std::get<std::string>(result.rows().at(0).at(0).value), "wal");
    // The session holds the only connection, so the pool stays empty until the session is
    // destroyed at the end of this block.
    EXPECT_EQ(e.pooled(), 0u);
  }
  EXPECT_EQ(seen, std::vector<std::string>{"PRAGMA journal_mode"});
  EXPECT_EQ(e.pooled(), 1u);  // back in the pool
}

}  // namespace
