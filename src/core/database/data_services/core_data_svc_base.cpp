/*
 * Runs a caller's block inside a transaction or savepoint of one session and logs each step with
 * the current correlation id. The guard makers only wrap a private run function; nothing happens
 * until TxGuard::enter calls it with the block. The run functions first ask sqlite_is_read_only,
 * whose answer is kept for the life of the service, and then check whether a transaction is open.
 * Statement tracing is separate: it hangs hooks on the engine during construction.
 */
#include "core/database/data_services/core_data_svc_base.hpp"

#include "core/database/records/errors.hpp"
#include "core/logging/logger.hpp"
#include "core/utils/errors.hpp"

namespace core::database::data_services::core_data_svc_base {

namespace value = utils::value;
namespace lg = logging::logger;
using call_logging::CallArgs;
using call_logging::corr_id_var;
using call_logging::log_call;

namespace {

value::Value cid_value() {
  std::optional<std::string> cid = corr_id_var.get();
  return cid ? value::Value(std::move(*cid)) : value::Value();
}

std::string cid_text() {
  std::optional<std::string> cid = corr_id_var.get();
  return cid ? *cid : std::string("None");
}

bool truthy(const records::Datum& d) {
  if (const auto* b = std::get_if<bool>(&d)) return *b;
  if (const auto* i = std::get_if<std::int64_t>(&d)) return *i != 0;
  if (const auto* f = std::get_if<double>(&d)) return *f != 0.0;
  if (const auto* s = std::get_if<std::string>(&d)) return !s->empty();
  return !records::is_none(d);
}

}  // namespace

// The flag is set before the body runs, so a guard whose block threw is used up as well.
void TxGuard::enter(const Block& block) {
  if (entered_) throw utils::RuntimeError("generator didn't yield");
  entered_ = true;
  body_(block);
}

CoreDataSvcBase::CoreDataSvcBase(records::Session& session_, std::string class_name, const Options& options)
    : session(&session_),
      logger(options.logger),
      session_owner_(session_.weak_from_this().lock()),
      class_name_(std::move(class_name)),
      _soft_delete_col(options.soft_delete_column),
      _sql_logging_policy(options.sql_logging_policy ? *options.sql_logging_policy : SqlLoggingPolicy::default_()) {
  // The default name needs class_name_, which is declared after `logger` and so initialized later;
  // that is why this waits for the constructor body.
  if (logger == nullptr) logger = &lg::get_logger(_default_logger_name());
  if (_sql_logging_policy.enabled()) _enable_sql_logging(engine::Engine::bound_to(session_), _sql_logging_policy);
}

std::string CoreDataSvcBase::_default_logger_name() const {
  return "core.database.data_services.core_data_svc_base." + class_name_;
}

void CoreDataSvcBase::event(std::string_view name) const {
  logger->debug(lg::format_event(name, value::Dict{{"corr_id", cid_value()}}));
}

void CoreDataSvcBase::close() {
  static const call_logging::LoggedCall logged = log_call()("close");
  logged(*this, CallArgs{}, [&] { session->close(); });
}

TxGuard CoreDataSvcBase::transaction_ctx(const std::optional<TxPolicy>& policy) {
  if (policy && !policy->manage_uow) return TxGuard([](const Block& block) { block(nullptr); });
  if (policy && policy->use_savepoint) return savepoint();
  return uow();
}

TxGuard CoreDataSvcBase::uow() {
  // The guard captures `this`, so it must not be entered after the service is gone.
  return TxGuard([this](const Block& block) { run_uow(block); });
}

TxGuard CoreDataSvcBase::savepoint() {
  return TxGuard([this](const Block& block) { run_savepoint(block); });
}

void CoreDataSvcBase::run_uow(const Block& block) {
  event("db.tx.begin");
  // This query has to precede the in_transaction check below, since it cleans up a transaction
  // that its own statement may open.
  if (sqlite_is_read_only()) {
    event("db.tx.skip_read_only");
    block(session);
    return;
  }
  try {
    // The check sits inside the try on purpose of its effect: the refusal takes the catch path
    // too. Moved above the try, it would leave the outer transaction open.
    if (session->in_transaction()) {
      const records::Transaction* outer = session->get_transaction();
      const std::string message =
          "uow() entered while a transaction is already active on this Session. This likely indicates a missing "
          "commit/rollback at a higher level. outer_tx=" +
          (outer ? outer->repr() : std::string("None")) + " corr_id=" + cid_text();
      logger->error(message);
      throw utils::RuntimeError(message);
    }
    session->begin([&](records::Session& s) { block(&s); });
    event("db.tx.commit");
  } catch (const std::exception&) {
    event("db.tx.rollback");
    session->rollback();
    throw;
  }
}

void CoreDataSvcBase::run_savepoint(const Block& block) {
  if (sqlite_is_read_only()) {
    event("db.savepoint.skip_read_only");
    block(session);
    return;
  }
  // Unlike in run_uow, this refusal lies outside the try: no transaction is open, so there is
  // nothing to roll back.
  if (!session->in_transaction()) {
    const std::string message =
        "savepoint() entered with no active outer transaction. savepoint requires an active uow() or begin(). "
        "corr_id=" +
        cid_text();
    logger->error(message);
    throw utils::RuntimeError(message);
  }
  event("db.savepoint.begin");
  records::Transaction& nested = session->begin_nested();
  try {
    block(session);
    nested.commit();
    event("db.savepoint.commit");
  } catch (const std::exception&) {
    // The block or a failed commit may already have ended the nested transaction, hence the test.
    // The outer transaction is left to whoever opened it.
    if (nested.is_active()) nested.rollback();
    event("db.savepoint.rollback");
    throw;
  }
}

void CoreDataSvcBase::rollback() {
  static const call_logging::LoggedCall logged = log_call()("rollback");
  logged(*this, CallArgs{}, [&] {
    // Throwing inside the logged call gives the refusal its own error line.
    if (sqlite_is_read_only()) throw db_exceptions::ReadOnlyViolation("Rollback attempted on read-only session.");
    session->rollback();
  });
}

void CoreDataSvcBase::flush() {
  static const call_logging::LoggedCall logged = log_call()("flush");
  logged(*this, CallArgs{}, [&] {
    if (sqlite_is_read_only()) throw db_exceptions::ReadOnlyViolation("Flush attempted on read-only session.");
    session->flush();
  });
}

bool CoreDataSvcBase::sqlite_is_read_only() {
  if (_is_read_only) return *_is_read_only;
  // Noted before the query, because afterwards a transaction begun by the query could not be told
  // from the caller's.
  const bool was_in_transaction = session->in_transaction();
  const records::Result result = session->execute_text("PRAGMA query_only");
  if (result.rows().empty()) throw records::NoResultFound("No row was found when one was required");
  if (result.rows().size() > 1)
    throw records::MultipleResultsFound("Multiple rows were found when exactly one was required");
  // Stored once, so a later change of query_only on the connection goes unnoticed by this service.
  _is_read_only = truthy(result.rows().front().front().value);
  // Only a transaction that the query itself began is undone; the caller's stays open. Without
  // this, the first uow() could refuse to start because of its own probe.
  if (!was_in_transaction && session->in_transaction()) session->rollback();
  return *_is_read_only;
}

void CoreDataSvcBase::_enable_sql_logging(const std::optional<engine::Engine>& bind,
                                          const SqlLoggingPolicy& sql_logging_policy) {
  if (!bind) return;
  // The level belongs to the named logger, so services whose policies share a name also share the
  // level set last.
  lg::get_logger(sql_logging_policy.logger_name()).set_level(sql_logging_policy.level());
  // The hooks keep their own copy of the name because they can run long after the policy reference
  // has ended.
  const std::string name = sql_logging_policy.logger_name();
  engine::Engine engine = *bind;
  engine.add_execute_hooks(
      [name](const std::string& sql, const std::vector<records::SqlValue>& parameters) {
        std::vector<value::Value> params;
        params.reserve(parameters.size());
        for (const auto& p : parameters) params.push_back(records::to_value(p));
        // The id is read when the statement runs, so it is that of the executing thread at that
        // moment, not the one present at construction.
        value::Dict context{{"corr_id", cid_value()},
                            {"stmt", value::Value(sql)},
                            {"params", value::Value::tuple(std::move(params))}};
        lg::get_logger(name).debug(lg::format_event("db.sql.begin", lg::sanitize_context(context)));
      },
      [name](const std::string&, const std::vector<records::SqlValue>&, std::int64_t rowcount) {
        lg::get_logger(name).debug(
            lg::format_event("db.sql.end", value::Dict{{"corr_id", cid_value()}, {"rowcount", value::Value(rowcount)}}));
      });
}

}  // namespace core::database::data_services::core_data_svc_base
