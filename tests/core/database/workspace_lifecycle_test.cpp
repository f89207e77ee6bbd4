/*
 * Exercises the life of a workspace over real files: a master is cloned to a working copy, a
 * session edits that copy, and a save carries its committed state back. The fixture supplies a
 * master with one widget row and the engine factory, and row counts are read through separate
 * connections, so they show only what was committed. A change tracker decides whether there is
 * unsaved work, by comparing the present version with the saved one. The later tests replace the
 * pauses and the file removal with hooks, so that retry limits can be counted without real
 * waiting.
 */
#include <gtest/gtest.h>

#include "core/database/engine.hpp"
#include "core/database/records/errors.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/workspace.hpp"
#include "core/platform/file_lock.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"
#include "support/widget_records.hpp"

namespace ws = core::database::workspace;
namespace engine = core::database::engine;
namespace sqlite = core::database::sqlite;
namespace rec = core::database::records;
namespace fs = core::platform::fs;
namespace utils = core::utils;

namespace {

class WorkspaceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary connection closes at the end of its statement, so the master is not held when
    // a test clones or locks it.
    widget_test::create_tables(master_);
    sqlite::Connection(master_, sqlite::OpenMode::read_write).execute("INSERT INTO widget (id, name) VALUES (1, 'm')");
  }

  // A connection of its own sees neither flushed nor pending rows of the session, which the save
  // test relies on.
  static std::int64_t count(const std::string& path) {
    sqlite::Connection c(path, sqlite::OpenMode::read_only);
    return std::stoll(*c.query_column("SELECT count(*) FROM widget").at(0));
  }
  ws::Workspace open(const std::string& path) { return ws::open_workspace(path, factory_); }
  // Only queues the record in the session; the caller must commit before a save can carry it to
  // the master.
  static void add(ws::Workspace& w, std::int64_t id) {
    w.session->add(rec::Record::make(widget_test::mapper("Widget"), {{"id", id}}));
  }

  // Must stay ahead of master_, whose initialiser calls it: members are initialised in the order
  // of their declaration.
  test_support::ScratchDir dir_;
  std::string master_ = dir_.path("inventory.db");
  std::shared_ptr<const ws::EngineFactory> factory_ = std::make_shared<const ws::EngineFactory>(
      [](const std::string& path) { return engine::make_read_write_engine(path); });
};

}  // namespace

TEST_F(WorkspaceFiles, Lifecycle) {
  ws::Workspace w = open(master_);
  EXPECT_EQ(w.master_path, fs::resolve(master_));
  EXPECT_EQ(w.work_path, dir_.path("inventory.work.sqlite"));
  EXPECT_FALSE(w.has_unsaved_changes());
  EXPECT_EQ(count(w.work_path), 1);
  {
    // Copies are equal while they share their parts; replacing the tracker alone makes them
    // differ, so equality takes it in.
    ws::Workspace copy = w;
    EXPECT_EQ(copy, w);
    copy.change_tracker = std::make_shared<ws::WorkingCopyTracker>();
    EXPECT_NE(copy, w);
  }

  // An undo on a fresh workspace goes below zero.
  w.mark_change_undone();
  // Unsaved means different from the saved version, not greater than it, so -1 counts as a change.
  EXPECT_EQ(w.change_tracker->current_version(), -1);
  EXPECT_TRUE(w.has_unsaved_changes());
  // Brings the version back to the saved one. The unsaved state reported after reopening therefore
  // comes from the leftover file, not from this workspace.
  w.mark_change();

  // Close and open: the working copy is reused and reported.
  // Closing changes no field: the session stays, and refuses every call.
  const ws::Workspace before_close = w;
  ws::close_workspace(w);
  EXPECT_EQ(w, before_close);
  EXPECT_TRUE(w.session->released());
  EXPECT_THROW(w.session->execute_text("SELECT 1"), rec::ResourceClosedError);
  ws::Workspace reused = open(master_);
  EXPECT_TRUE(reused.has_unsaved_changes());
  // One undo clears the flag, so a reused working copy starts one change ahead of its saved
  // version.
  reused.mark_change_undone();
  EXPECT_FALSE(reused.has_unsaved_changes());

  // Discard and open: a fresh clone.
  ws::discard_workspace(reused);
  EXPECT_FALSE(fs::lstat_if_exists(reused.work_path));
  ws::discard_workspace(reused);  // twice: nothing
  ws::Workspace fresh = open(master_);
  EXPECT_FALSE(fresh.has_unsaved_changes());

  // Save at 3, then undo and redo.
  for (int i = 0; i < 3; ++i) fresh.mark_change();
  ws::save_workspace(fresh);
  EXPECT_FALSE(fresh.has_unsaved_changes());
  fresh.mark_change_undone();
  EXPECT_TRUE(fresh.has_unsaved_changes());
  fresh.mark_change();
  EXPECT_FALSE(fresh.has_unsaved_changes());
  ws::close_workspace(fresh);
}

TEST_F(WorkspaceFiles, SaveCarriesCommittedState) {
  ws::Workspace w = open(master_);
  add(w, 2);
  // The row now sits in the session's open transaction. The save copies committed state only, so
  // the master keeps 1 row until the commit and has 2 after the second save.
  w.session->flush();
  w.mark_change();
  ws::save_workspace(w);
  EXPECT_EQ(count(master_), 1);  // flushed, not committed
  w.session->commit();
  ws::save_workspace(w);
  EXPECT_EQ(count(master_), 2);
  ws::close_workspace(w);
}

TEST_F(WorkspaceFiles, Switch) {
  const std::string other = dir_.path("other/second.db");
  ws::Workspace w = open(master_);
  const auto factory = w.engine_factory;
  w.mark_change();
  // Switching to the same master is no shortcut: it starts again from the master and clears the
  // pending change.
  ws::switch_workspace_master(w, master_);  // the same master: unsaved work dropped
  EXPECT_FALSE(w.has_unsaved_changes());
  EXPECT_EQ(w.engine_factory, factory);
  fs::make_directories(dir_.path("other"));
  ws::clone_db(master_, other);
  // Puts a working copy where the switch will look for it, so that the reuse path is taken instead
  // of a new clone.
  ws::clone_db(master_, ws::workspace_work_path(other));
  ws::switch_workspace_master(w, other);  // its working copy exists: reused
  EXPECT_TRUE(w.has_unsaved_changes());
  EXPECT_EQ(w.master_path, fs::resolve(other));
  // The switch also removed the working copy of the master it left.
  EXPECT_TRUE(fs::lstat_if_exists(dir_.path("inventory.work.sqlite")) == std::nullopt);
  add(w, 9);
  w.session->commit();
  ws::save_workspace(w);
  // One row came with the clone and one was added here.
  EXPECT_EQ(count(other), 2);
  ws::discard_workspace(w);
}

TEST_F(WorkspaceFiles, Copies) {
  // clone_db makes the folders; overwrite_dst_from_src makes nothing.
  const std::string deep = dir_.path("a/b/copy.db");
  ws::clone_db(master_, deep);
  EXPECT_EQ(count(deep), 1);
  // The target's folder does not exist, and the error comes from SQLite failing to open the file.
  EXPECT_THROW(ws::overwrite_dst_from_src(master_, dir_.path("missing/copy.db")), sqlite::SqliteError);
  // A master that does not exist: an empty master and an empty working copy.
  ws::Workspace w = open(dir_.path("new.db"));
  EXPECT_TRUE(fs::lstat_if_exists(dir_.path("new.db")));
  EXPECT_EQ(sqlite::Connection(w.work_path, sqlite::OpenMode::read_only)
                .query_column("SELECT count(*) FROM sqlite_master")
                .at(0),
            "0");
  ws::discard_workspace(w);
}

TEST_F(WorkspaceFiles, SaveAfterDiscardLeavesTheMaster) {
  ws::Workspace w = open(master_);
  // Opened while the first workspace is live, so both point to one file and a discard through
  // either removes it for both.
  ws::Workspace other_holder = open(master_);  // the same working copy, through another workspace
  w.mark_change();
  ws::close_workspace(w);  // Windows deletes no file that a connection holds
  ws::discard_workspace(other_holder);
  const std::string before = fs::read_file(master_);
  // The save must notice that its source is gone. Opening the path with permission to create would
  // give an empty database, and copying that would wipe the master.
  EXPECT_THROW(ws::save_workspace(w), utils::FileNotFoundError);
  EXPECT_EQ(fs::read_file(master_), before);
  // A failed save does not mark the work as saved, and the next check shows that it created no
  // empty working copy either.
  EXPECT_TRUE(w.has_unsaved_changes());
  EXPECT_FALSE(fs::lstat_if_exists(w.work_path));
  ws::discard_workspace(w);
}

TEST_F(WorkspaceFiles, BusyMasterFailsAfterTheBound) {
  const std::string work = dir_.path("w.sqlite");
  ws::clone_db(master_, work);
  sqlite::Connection(work, sqlite::OpenMode::read_write).execute("INSERT INTO widget (id) VALUES (7)");
  sqlite::Connection holder(master_, sqlite::OpenMode::read_write);
  holder.execute("BEGIN EXCLUSIVE");
  const std::string before = fs::read_file(master_);
  int pauses = 0;
  // The hook counts pauses instead of sleeping, and the 1 ms busy timeout keeps SQLite's own wait
  // short, so the whole bound passes quickly.
  ws::detail::CopySeams seams{.pause = [&](std::chrono::milliseconds d) {
                                EXPECT_EQ(d.count(), 250);
                                ++pauses;
                              },
                              .busy_timeout_ms = 1};
  try {
    ws::detail::copy_database(work, master_, false, seams);
    ADD_FAILURE();
  } catch (const sqlite::SqliteError& e) {
    EXPECT_STREQ(e.type_name(), "OperationalError");
    EXPECT_EQ(e.message(), "database is locked");
  }
  // 20 pauses of 250 ms: outside the test the copy would wait about 5 seconds before giving up.
  EXPECT_EQ(pauses, 20);
  holder.execute("ROLLBACK");
  // Compared after the lock is released; the failed attempts wrote nothing to the master.
  EXPECT_EQ(fs::read_file(master_), before);
  // Released within the bound, the copy goes through.
  int waited = 0;
  holder.execute("BEGIN EXCLUSIVE");
  // The third pause releases the lock, so the next attempt succeeds and the count stays at 3. The
  // master then holds its own row and the one with id 7.
  seams.pause = [&](std::chrono::milliseconds) {
    if (++waited == 3) holder.execute("ROLLBACK");
  };
  ws::detail::copy_database(work, master_, false, seams);
  EXPECT_EQ(waited, 3);
  EXPECT_EQ(count(master_), 2);
}

TEST(WorkspaceUnlink, RetriesThroughTheSeam) {
  int attempts = 0;
  std::vector<double> pauses;
  ws::detail::UnlinkSeams seams{
      .remove = [&](const std::string&) {
        ++attempts;
        throw utils::PermissionError(13, std::nullopt, "Permission denied", "x");
      },
      .pause = [&](double s) { pauses.push_back(s); }};
  EXPECT_THROW(ws::detail::_unlink_with_retries("x", 5, 0.1, seams), utils::PermissionError);
  // Five guarded attempts, each followed by a pause, and then a last one whose error reaches the
  // caller: six attempts, five pauses.
  EXPECT_EQ(attempts, 6);
  EXPECT_EQ(pauses, (std::vector<double>(5, 0.1)));

  // A missing file ends the guarded attempts quietly; with none, the last one raises.
  test_support::ScratchDir dir;
  EXPECT_NO_THROW(ws::detail::_unlink_with_retries(dir.path("gone"), 5, 0.0));
  EXPECT_THROW(ws::detail::_unlink_with_retries(dir.path("gone"), 0, 0.0), utils::FileNotFoundError);
  // Any other error ends at once.
  attempts = 0;
  seams.remove = [&](const std::string&) {
    ++attempts;
    throw utils::OSError("other");
  };
  EXPECT_THROW(ws::detail::_unlink_with_retries("x", 5, 0.1, seams), utils::OSError);
  // Only a permission error is worth another try, since the holder may let go of the file.
  EXPECT_EQ(attempts, 1);
}

TEST_F(WorkspaceFiles, DiscardOfAWorkingCopyHeldOpen) {
  ws::Workspace w = open(master_);
  auto held = core::platform::LockableFile::open_existing(w.work_path);
  // Asserted because the Windows branch dereferences it.
  ASSERT_TRUE(held.has_value());
  if (test_support::kWindowsBuild) {
    // Held without delete sharing: six attempts, then the error.
    EXPECT_THROW(ws::discard_workspace(w), utils::PermissionError);
    EXPECT_TRUE(fs::lstat_if_exists(w.work_path));
    held->close();
    // The failed discard can be repeated: once the other handle is closed, the same call removes
    // the file.
    ws::discard_workspace(w);
  } else {
    ws::discard_workspace(w);  // POSIX removes a name that is held open
  }
  EXPECT_FALSE(fs::lstat_if_exists(w.work_path));
}
