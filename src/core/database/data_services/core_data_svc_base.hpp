#pragma once

// `CoreDataSvcBase`: "Shared lifecycle, session, and transaction base for
// data services." The read and write services derive from it.
//
// It works on one record-layer session that the caller supplies and closes it
// only in `close`. A session owned by shared pointers (a workspace's) is kept
// alive by the service as one of its owners, so the service outlives the
// workspace record safely; a closed workspace's session refuses every call
// (ResourceClosedError), and after a switch the same session serves the new
// master. A session the caller owns otherwise must outlive the service. Transactions:
// - `uow()`: a strict unit of work. It refuses (RuntimeError, logged at ERROR
//   first, then "db.tx.rollback" and a rollback of the open transaction) when
//   a transaction is already open on the session, also one that a read began
//   by itself; otherwise the block runs inside `Session::begin` and commits.
//   An error in the block or the commit logs "db.tx.rollback", rolls the
//   session back once more and is rethrown.
// - `savepoint()`: a nested transaction inside an open one (RuntimeError,
//   logged at ERROR, without one); an error rolls back to the savepoint, then
//   logs "db.savepoint.rollback", and is rethrown.
// - `transaction_ctx(policy)`: no policy or the default one gives `uow()`,
//   `use_savepoint` gives `savepoint()`, `manage_uow` false (which wins)
//   gives a guard that does nothing and hands the block a null session.
// On a read-only database (PRAGMA query_only reads 1) both guards only log
// their "skip_read_only" event and run the block; `rollback` and `flush`
// throw ReadOnlyViolation. The detection runs once per service and leaves
// the session as it found it. Every step logs its event ("db.tx.begin",
// "db.tx.commit", ...) at DEBUG with the current correlation id.
//
// With an enabled SqlLoggingPolicy and a session bound to an engine, each
// service adds a pair of statement hooks to the engine (never removed) that
// log "db.sql.begin" (corr_id, params, stmt; redacted) and "db.sql.end"
// (corr_id, rowcount) at DEBUG on the policy's logger, whose level the
// service sets.
//
// A guard is entered once: a second entry is a RuntimeError. Only
// std::exceptions are errors; other throws (an interrupt) pass the guards
// without their events. A service and its session serve one thread at a
// time. Errors of the session pass through unchanged.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/database/data_services/call_logging.hpp"
#include "core/database/data_services/db_dtos.hpp"
#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/engine.hpp"
#include "core/database/records/session.hpp"
#include "core/logging/facility.hpp"
#include "core/logging/sql_logging_policy.hpp"

namespace core::database::data_services::core_data_svc_base {

using db_dtos::TxPolicy;
using logging::facility::Logger;
using logging::sql_logging_policy::SqlLoggingPolicy;

// The block of a transaction guard; the session, or null from the guard
// that does nothing.
using Block = std::function<void(records::Session*)>;

// A scoped transaction guard, not yet entered.
class TxGuard {
 public:
  explicit TxGuard(std::function<void(const Block&)> body) : body_(std::move(body)) {}
  // Runs `block` inside the guard; RuntimeError "generator didn't yield" on a
  // second entry.
  void enter(const Block& block);

 private:
  std::function<void(const Block&)> body_;
  bool entered_ = false;
};

class CoreDataSvcBase {
 public:
  struct Options {
    std::optional<std::string> soft_delete_column = "deleted_at";
    Logger* logger = nullptr;
    std::optional<SqlLoggingPolicy> sql_logging_policy = std::nullopt;
  };

  // `class_name` is the concrete service class's name, for the default
  // logger. Runs no SQL.
  CoreDataSvcBase(records::Session& session, std::string class_name, const Options& options);
  CoreDataSvcBase(records::Session& session, std::string class_name)
      : CoreDataSvcBase(session, std::move(class_name), Options{}) {}
  virtual ~CoreDataSvcBase() = default;
  CoreDataSvcBase(const CoreDataSvcBase&) = delete;
  CoreDataSvcBase& operator=(const CoreDataSvcBase&) = delete;

  // The session every operation works on.
  records::Session* const session;
  // Receives the service's events and the call lines of its operations.
  Logger* logger;

  // "core.database.data_services.core_data_svc_base." + the class name.
  std::string _default_logger_name() const;
  const std::string& class_name() const noexcept { return class_name_; }

  // Closes the session (logged call).
  void close();
  TxGuard transaction_ctx(const std::optional<TxPolicy>& policy = std::nullopt);
  TxGuard uow();
  TxGuard savepoint();
  // ReadOnlyViolation on a read-only database, else the session's (logged calls).
  void rollback();
  void flush();

  // Adds statement tracing to `bind` when it is an engine; nothing otherwise.
  static void _enable_sql_logging(const std::optional<engine::Engine>& bind,
                                  const SqlLoggingPolicy& sql_logging_policy);

  // Whether the session's connection refuses changes; asked once, then kept.
  bool sqlite_is_read_only();

 protected:
  const std::optional<std::string>& soft_delete_col() const noexcept { return _soft_delete_col; }
  const SqlLoggingPolicy& sql_logging_policy() const noexcept { return _sql_logging_policy; }

 private:
  void run_uow(const Block& block);
  void run_savepoint(const Block& block);
  void event(std::string_view name) const;

  std::shared_ptr<records::Session> session_owner_;  // none for a session the caller owns alone
  std::string class_name_;
  std::optional<std::string> _soft_delete_col;
  SqlLoggingPolicy _sql_logging_policy;
  std::optional<bool> _is_read_only;
};

}  // namespace core::database::data_services::core_data_svc_base
