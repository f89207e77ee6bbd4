#pragma once

// Working-copy workspaces beside each master database.
//
// Edits go to a working copy beside the master (named by
// `workspace_work_path`); saving copies the whole working copy over the
// master with SQLite's online backup; discarding deletes it; closing keeps it
// for the next open, which then reports unsaved changes at once.
//
// `workspace_work_path` is pure path work and belongs to every program. The
// lifecycle (open, save, close, discard, switch, the copies and the removal
// with retries) is writing code, built into the database writing library.
//
// Copies: plain SQLite connections by forward-slash file name with the
// BUSY_TIMEOUT_MS wait, all pages in one backup step; on SQLITE_BUSY or
// SQLITE_LOCKED the copy pauses 250 ms and steps again, and after 20 pauses
// raises SQLite's busy error (OperationalError "database is locked"). `dst`
// is closed before `src` on every path. `clone_db` creates the folders of
// `dst` and a missing `src`; `overwrite_dst_from_src` creates nothing:
// FileNotFoundError for a missing `src`, before `dst` is opened.
//
// Closing releases every SQLite handle of the workspace (the session's
// statements and connection, then the engine's pool), so the working copy
// can be deleted on Windows, and changes no field: the session stays, and a
// call through it (a service's included) raises the record layer's
// ResourceClosedError "This Session's connection is closed: workspace
// '<work_path>' was closed" (or "discarded") and opens no file. A switch
// keeps the session object and hands it the new working copy's connection,
// so whoever holds it works on the new master from the next call. A workspace and its session serve one thread
// at a time. Errors: SQLite's (sqlite::SqliteError), the OSError kinds, and
// whatever the caller's engine factory throws.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/database/engine.hpp"
#include "core/database/records/session.hpp"

namespace core::database::workspace {

// The path of the working copy of a master database: the master resolved
// (absolute, links and junctions followed as far as they exist) with its last
// suffix replaced by ".work.sqlite", or ".work.sqlite" added when the name has
// no suffix ("a.db" -> "a.work.sqlite", "archive" -> "archive.work.sqlite",
// ".hidden" -> ".hidden.work.sqlite"). Queries the file system, creates
// nothing. ValueError for a path without a final component (a drive root);
// errors of resolving propagate.
std::string workspace_work_path(const std::string& db_path);

// The unsaved-change counter of one working copy (identity semantics).
class WorkingCopyTracker {
 public:
  void mark_change() noexcept { ++_current_version; }
  void mark_change_undone() noexcept { --_current_version; }
  void mark_synced() noexcept { _last_sync_version = _current_version; }
  bool has_unsaved_changes() const noexcept { return _current_version != _last_sync_version; }
  std::int64_t last_sync_version() const noexcept { return _last_sync_version; }
  std::int64_t current_version() const noexcept { return _current_version; }

 private:
  std::int64_t _last_sync_version = 0;
  std::int64_t _current_version = 0;
};

using EngineFactory = std::function<engine::Engine(const std::string& path)>;
// The record layer's session factory: a session over an engine.
using SessionClass = std::function<std::shared_ptr<records::Session>(engine::Engine& engine)>;
// Sessions over a checked-out connection of the engine.
const std::shared_ptr<const SessionClass>& default_session_class();

struct SessionMaker {
  engine::Engine bind;
  std::shared_ptr<const SessionClass> class_;
  bool expire_on_commit = false;
  bool autoflush = false;
  bool future = true;
  bool autocommit = false;
  std::shared_ptr<records::Session> operator()() const;
  friend bool operator==(const SessionMaker&, const SessionMaker&) = default;
};

struct Workspace {
  std::string master_path;
  std::string work_path;
  std::shared_ptr<const EngineFactory> engine_factory;
  engine::Engine engine;
  SessionMaker session_maker;
  // The one session of the workspace; released (not emptied) once the
  // workspace is closed, and the same object after a switch.
  std::shared_ptr<records::Session> session;
  std::shared_ptr<WorkingCopyTracker> change_tracker = std::make_shared<WorkingCopyTracker>();

  bool has_unsaved_changes() const { return change_tracker->has_unsaved_changes(); }
  void mark_change() { change_tracker->mark_change(); }
  void mark_change_undone() { change_tracker->mark_change_undone(); }
  void mark_synced() { change_tracker->mark_synced(); }

  // Field by field; factory, session and tracker by identity.
  friend bool operator==(const Workspace&, const Workspace&) = default;
};

// Opens the working copy of `db_path`: clones the master when no working copy
// exists, reuses it unchanged otherwise (and then marks one change). The
// factory receives the working copy's path.
Workspace open_workspace(const std::string& db_path, std::shared_ptr<const EngineFactory> engine_factory,
                         std::shared_ptr<const SessionClass> session_class = default_session_class());
Workspace open_workspace(const std::string& db_path, EngineFactory engine_factory,
                         std::shared_ptr<const SessionClass> session_class = default_session_class());
// Copies the working copy's committed state over the master, then marks it synced.
void save_workspace(Workspace& ws);
// Closes the session and disposes of the engine; failures are logged as
// warnings. The working copy stays.
void close_workspace(Workspace& ws);
// Closes, then deletes the working copy (not its sidecars) with retries.
void discard_workspace(Workspace& ws);
// Discards the working copy and opens `new_master_path` the same way.
void switch_workspace_master(Workspace& ws, const std::string& new_master_path);

void clone_db(const std::string& src, const std::string& dst);
void overwrite_dst_from_src(const std::string& src, const std::string& dst);

namespace detail {

// The seams of the copies; each empty member does the real thing.
struct CopySeams {
  std::function<void(std::chrono::milliseconds)> pause;
  int busy_timeout_ms = -1;  // -1: BUSY_TIMEOUT_MS
  int max_pauses = 20;
};
void copy_database(const std::string& src, const std::string& dst, bool create, const CopySeams& seams);

struct UnlinkSeams {
  std::function<void(const std::string& path)> remove;
  std::function<void(double seconds)> pause;
};
// Up to `retries` attempts that retry a PermissionError after `delay`
// seconds and end quietly on FileNotFoundError, then one attempt whose error
// propagates.
void _unlink_with_retries(const std::string& path, int retries = 5, double delay = 0.1,
                          const UnlinkSeams& seams = {});

}  // namespace detail

}  // namespace core::database::workspace
