// The writing half of the workspaces: open, save, close, discard, switch and
// the whole-database copies they rest on.

#include <sqlite3.h>

#include <cerrno>
#include <thread>

#include "core/database/sqlite.hpp"
#include "core/database/workspace.hpp"
#include "core/logging/logger.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::database::workspace {

namespace fs = core::platform::fs;

namespace {

logging::facility::Logger& module_logger() { return logging::logger::get_logger("core.database.workspace"); }

std::string forward_slashes(std::string path) {
  for (char& c : path)
    if (fs::is_separator(c)) c = '/';
  return path;
}

// Finishes the backup whatever happens.
struct Backup {
  // Covers the paths that leave by an exception, such as a throwing pause. A null handle means
  // there is nothing left to finish.
  sqlite3_backup* handle;
  ~Backup() {
    if (handle) sqlite3_backup_finish(handle);
  }
};

}  // namespace

// The static is built once, so callers share one pointer and session makers using the default
// compare equal in that field.
const std::shared_ptr<const SessionClass>& default_session_class() {
  static const std::shared_ptr<const SessionClass> session_class = std::make_shared<const SessionClass>(
      [](engine::Engine& engine) { return std::shared_ptr<records::Session>(engine.session()); });
  return session_class;
}

std::shared_ptr<records::Session> SessionMaker::operator()() const {
  // The factory takes a non-const reference while this operator is const, so it is handed a local
  // copy of the engine handle.
  engine::Engine engine = bind;
  return (*class_)(engine);
}

// ----------------------------------------------------------------- copies

namespace detail {

void copy_database(const std::string& src, const std::string& dst, bool create, const CopySeams& seams) {
  if (create) {
    const std::string parent = fs::parent_path(dst);
    if (!parent.empty()) fs::make_directories(parent);
  } else if (!fs::stat_if_exists(src)) {
    // Tested before either file is opened, since opening `dst` would create it. The source is then
    // opened without the create mode, so a file that vanishes after this test is not replaced by
    // an empty one.
    utils::throw_errno(ENOENT, src);
  }
  // Any negative value selects the default; 0 is passed on and turns SQLite's own waiting off.
  const int timeout = seams.busy_timeout_ms < 0 ? sqlite::BUSY_TIMEOUT_MS : seams.busy_timeout_ms;
  // Declared first, so destroyed last: dst closes before src on every path.
  sqlite::Connection source(forward_slashes(src),
                            create ? sqlite::OpenMode::read_write_create : sqlite::OpenMode::read_write);
  sqlite::Connection destination(forward_slashes(dst), sqlite::OpenMode::read_write_create);
  sqlite3_busy_timeout(source.handle(), timeout);
  sqlite3_busy_timeout(destination.handle(), timeout);
  int rc = SQLITE_OK;
  {
    Backup backup{sqlite3_backup_init(destination.handle(), "main", source.handle(), "main")};
    if (backup.handle == nullptr) destination.raise(sqlite3_errcode(destination.handle()));
    // SQLite's busy timeout applies inside each step and these pauses come on top. With the
    // default limit there are at most 21 steps and 20 pauses, 5 s of pausing in all.
    int pauses = 0;
    while (true) {
      rc = sqlite3_backup_step(backup.handle, -1);
      if (rc == SQLITE_DONE) break;
      // Codes other than busy and locked end the loop at once, as waiting would not cure them.
      if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED) break;
      if (pauses == seams.max_pauses) break;
      ++pauses;
      if (seams.pause) seams.pause(std::chrono::milliseconds(250));
      else std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    sqlite3_backup* handle = backup.handle;
    // Cleared before the explicit finish so that the destructor cannot finish the same backup
    // twice.
    backup.handle = nullptr;
    const int finish = sqlite3_backup_finish(handle);
    // A finish error counts only after a complete copy; otherwise the step's own code, such as
    // SQLITE_BUSY, is kept for the message.
    if (rc == SQLITE_DONE && finish != SQLITE_OK) rc = finish;
  }
  if (rc != SQLITE_DONE) destination.raise(rc);
}

void _unlink_with_retries(const std::string& path, int retries, double delay, const UnlinkSeams& seams) {
  auto remove = [&] {
    if (seams.remove) seams.remove(path);
    else fs::remove_file(path);
  };
  // With the defaults this makes five tries with 0.1 s after each refusal, about 0.5 s of waiting,
  // before the last try below. With `retries` 0 only that one runs. Errors of other kinds
  // propagate at once.
  for (int attempt = 0; attempt < retries; ++attempt) {
    try {
      remove();
      return;
    } catch (const utils::FileNotFoundError&) {
      return;
    } catch (const utils::PermissionError&) {
      if (seams.pause) seams.pause(delay);
      else std::this_thread::sleep_for(std::chrono::duration<double>(delay));
    }
  }
  remove();
}

}  // namespace detail

void clone_db(const std::string& src, const std::string& dst) { detail::copy_database(src, dst, true, {}); }

void overwrite_dst_from_src(const std::string& src, const std::string& dst) {
  detail::copy_database(src, dst, false, {});
}

// -------------------------------------------------------------- lifecycle

Workspace open_workspace(const std::string& db_path, std::shared_ptr<const EngineFactory> engine_factory,
                         std::shared_ptr<const SessionClass> session_class) {
  const std::string master_path = fs::resolve(db_path);
  const std::string work_path = workspace_work_path(master_path);
  // Must be read before cloning, which creates the file. lstat makes a link at that path count as
  // an existing working copy.
  const bool existed = fs::lstat_if_exists(work_path).has_value();
  if (!existed) clone_db(master_path, work_path);
  engine::Engine engine = (*engine_factory)(work_path);
  SessionMaker maker{engine, std::move(session_class)};
  // The session is made while `maker` still holds its factory; the next statement moves it away.
  std::shared_ptr<records::Session> session = maker();
  Workspace ws{master_path, work_path, std::move(engine_factory), engine, std::move(maker), std::move(session)};
  // Leaves the tracker at version 1 against a last sync of 0, so a working copy kept from earlier
  // reports unsaved changes.
  if (existed) ws.mark_change();
  return ws;
}

Workspace open_workspace(const std::string& db_path, EngineFactory engine_factory,
                         std::shared_ptr<const SessionClass> session_class) {
  return open_workspace(db_path, std::make_shared<const EngineFactory>(std::move(engine_factory)),
                        std::move(session_class));
}

void save_workspace(Workspace& ws) {
  overwrite_dst_from_src(ws.work_path, ws.master_path);
  // Reached only when the copy succeeded; if it throws, the changes still count as unsaved.
  ws.change_tracker->mark_synced();
}

namespace {

// Closes the session and lets go of its statements and connection, so that
// the engine can close them; the session stays the workspace's, and a call
// through it (a service's included) raises ResourceClosedError naming the
// workspace instead of opening the file again.
void close_as(Workspace& ws, const char* what) {
  // The session goes first because its statements and connection would keep the engine from
  // closing them. Each step catches its own errors, so a failed release does not prevent the
  // disposal.
  if (ws.session) {
    try {
      ws.session->release("This Session's connection is closed: workspace '" + ws.work_path + "' was " + what);
    } catch (const std::exception&) {
      module_logger().exception("Failed to close workspace session during close");
    }
  }
  try {
    ws.engine.dispose();
  } catch (const std::exception&) {
    module_logger().exception("Failed to dispose workspace engine during close");
  }
}

}  // namespace

void close_workspace(Workspace& ws) { close_as(ws, "closed"); }

void discard_workspace(Workspace& ws) {
  // Closing must precede the deletion, since Windows refuses to delete a file that is still open.
  close_as(ws, "discarded");
  if (!ws.work_path.empty() && fs::lstat_if_exists(ws.work_path)) detail::_unlink_with_retries(ws.work_path);
}

void switch_workspace_master(Workspace& ws, const std::string& new_master_path) {
  std::shared_ptr<const SessionClass> session_class = ws.session_maker.class_;
  // The old working copy is gone before the new master is opened. If opening throws, the
  // assignments below do not run and `ws` keeps its old paths and its closed session.
  discard_workspace(ws);
  Workspace reopened = open_workspace(new_master_path, ws.engine_factory, std::move(session_class));
  ws.master_path = std::move(reopened.master_path);
  ws.work_path = std::move(reopened.work_path);
  ws.engine = std::move(reopened.engine);
  ws.session_maker = std::move(reopened.session_maker);
  // The same session goes on over the new working copy, so that whoever
  // holds it (a service bound to the workspace) follows the switch.
  if (ws.session && reopened.session) ws.session->rebind(*reopened.session);
  else ws.session = std::move(reopened.session);
  // The tracker object is replaced, not reset: it starts with one change if the new master already
  // had a working copy, otherwise with none. A pointer to the old tracker no longer follows this
  // workspace.
  ws.change_tracker = std::move(reopened.change_tracker);
}

}  // namespace core::database::workspace
