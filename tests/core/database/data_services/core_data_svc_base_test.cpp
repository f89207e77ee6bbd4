/*
 * Runs the transaction guards of a service base class against a scratch SQLite file. uow(),
 * savepoint() and transaction_ctx() return a guard whose enter() hands the session to a body, then
 * commits or rolls back and logs each step to the service's logger. On a writable session uow()
 * demands that no transaction is open and savepoint() that one is. The tests check the order of
 * the logged events and count rows over a second connection, so that only committed work shows.
 */
#include "core/database/data_services/core_data_svc_base.hpp"

#include <gtest/gtest.h>

#include "core/database/engine.hpp"
#include "core/database/sqlite.hpp"
#include "support/log_capture.hpp"
#include "support/scratch_dir.hpp"
#include "support/widget_records.hpp"

namespace base = core::database::data_services::core_data_svc_base;
namespace dx = core::database::data_services::db_exceptions;
namespace cl = core::database::data_services::call_logging;
namespace rec = core::database::records;
namespace engine = core::database::engine;
namespace sqlite = core::database::sqlite;
namespace fac = core::logging::facility;
using base::TxPolicy;

namespace {

// The smallest service on the base class. The name passed up becomes the last part of its logger's
// name, as kSvcLogger expects.
class WidgetSvc : public base::CoreDataSvcBase {
 public:
  explicit WidgetSvc(rec::Session& session, const Options& options = {})
      : CoreDataSvcBase(session, "WidgetSvc", options) {}
};

constexpr const char* kSvcLogger = "vxl.core.database.data_services.core_data_svc_base.WidgetSvc";

class ServiceFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The id outlives a test on the same thread, and the expected messages below spell out
    // corr_id=None.
    cl::set_corr_id(std::nullopt);
    // The engine and session members already exist at this point, so the tables are created after
    // them through the same path.
    widget_test::create_tables(path_);
  }

  rec::RecordPtr widget(std::int64_t id) {
    return rec::Record::make(widget_test::mapper("Widget"), {{"id", id}, {"name", std::string("w")}});
  }
  // Opens a fresh read-only connection for each count, so rows that the session has flushed but
  // not committed stay invisible.
  std::int64_t count() {
    sqlite::Connection c(path_, sqlite::OpenMode::read_only);
    return std::stoll(*c.query_column("SELECT count(*) FROM widget").at(0));
  }
  // The messages of the service's logger.
  std::vector<std::string> events() const { return capture_.messages(kSvcLogger); }

  // The order of these members matters: the path needs the directory, the engine the path, and the
  // session the engine. Destruction runs the other way, so the session goes before its engine and
  // the directory after both.
  test_support::ScratchDir dir_;
  std::string path_ = dir_.path("svc.db");
  engine::Engine engine_ = engine::make_read_write_engine(path_);
  std::unique_ptr<rec::Session> session_ = engine_.session();
  vxl_test::ScopedLogCapture capture_;
};

using Messages = std::vector<std::string>;

}  // namespace

TEST_F(ServiceFile, UnitOfWorkCommits) {
  WidgetSvc svc(*session_);
  EXPECT_EQ(svc.logger->name(), kSvcLogger);
  // The body only adds the record; the commit has to flush it, which the count then confirms.
  svc.transaction_ctx().enter([&](rec::Session* s) { s->add(widget(1)); });
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(events(), (Messages{"db.tx.begin corr_id=None", "db.tx.commit corr_id=None"}));
  EXPECT_FALSE(session_->in_transaction());
  // The id in force at each event.
  cl::set_corr_id("c-1");
  // The same service picks up the new id, so it is read when an event is logged and not stored at
  // construction.
  svc.uow().enter([&](rec::Session* s) { s->add(widget(2)); });
  EXPECT_EQ(events().back(), "db.tx.commit corr_id=c-1");
  cl::set_corr_id(std::nullopt);
}

TEST_F(ServiceFile, ModesOfThePolicy) {
  WidgetSvc svc(*session_);
  // Starts as a real pointer, so the null seen afterwards must have been passed by the guard.
  rec::Session* given = session_.get();
  // manage_uow = false wins over use_savepoint: the body runs with a null session, and nothing is
  // begun or logged.
  svc.transaction_ctx(TxPolicy{.manage_uow = false, .use_savepoint = true}).enter([&](rec::Session* s) { given = s; });
  EXPECT_EQ(given, nullptr);
  EXPECT_TRUE(events().empty());
  // A guard is entered once.
  base::TxGuard guard = svc.transaction_ctx(TxPolicy{});
  guard.enter([](rec::Session*) {});
  EXPECT_THROW(guard.enter([](rec::Session*) {}), core::utils::RuntimeError);
  // use_savepoint inside a unit of work.
  svc.uow().enter([&](rec::Session*) {
    svc.transaction_ctx(TxPolicy{.use_savepoint = true}).enter([&](rec::Session* s) { s->add(widget(5)); });
  });
  EXPECT_EQ(count(), 1);
}

TEST_F(ServiceFile, StrictUnitOfWorkRefusesAnOpenTransaction) {
  WidgetSvc svc(*session_);
  // A read leaves the session's transaction open.
  (void)session_->scalars(rec::Select::records(widget_test::mapper("Widget")));
  ASSERT_TRUE(session_->in_transaction());
  bool ran = false;
  try {
    svc.uow().enter([&](rec::Session*) { ran = true; });
    ADD_FAILURE();
  } catch (const core::utils::RuntimeError& e) {
    // The message holds the address of the transaction, which changes from run to run, so only the
    // text before and after it is compared.
    EXPECT_EQ(std::string(e.message()).rfind("uow() entered while a transaction is already active on this Session. "
                                             "This likely indicates a missing commit/rollback at a higher level. "
                                             "outer_tx=<SessionTransaction at ",
                                             0),
              0u)
        << e.message();
    EXPECT_NE(e.message().find("> corr_id=None"), std::string::npos);
  }
  EXPECT_FALSE(ran);
  // The refusal also rolls back the transaction that was already open. This makes the session
  // usable again, but whatever the caller had pending in it is lost.
  EXPECT_FALSE(session_->in_transaction());
  const auto records = capture_.records();
  // The begin event is logged before the check, so a refusal leaves three lines: begin, the error
  // and rollback.
  ASSERT_EQ(events().size(), 3u);
  EXPECT_EQ(events()[0], "db.tx.begin corr_id=None");
  EXPECT_EQ(events()[2], "db.tx.rollback corr_id=None");
  for (const auto& r : records)
    if (r.message.rfind("uow() entered", 0) == 0) {
      EXPECT_EQ(r.level, fac::ERROR);
    }
  // A second attempt succeeds.
  svc.uow().enter([&](rec::Session* s) { s->add(widget(1)); });
  EXPECT_EQ(count(), 1);

  // A unit of work inside another refuses and rolls the outer work back.
  EXPECT_THROW(svc.uow().enter([&](rec::Session* s) {
    s->add(widget(2));
    // The flush sends the INSERT, so the inner refusal has written work to undo. Widget 2 is gone
    // afterwards and the count stays at 1.
    s->flush();
    svc.uow().enter([](rec::Session*) {});
  }),
               core::utils::RuntimeError);
  EXPECT_EQ(count(), 1);
}

TEST_F(ServiceFile, ErrorsRollBackAndPassUnchanged) {
  WidgetSvc svc(*session_);
  const core::utils::ValueError* thrown = nullptr;
  const core::utils::ValueError* caught = nullptr;
  try {
    svc.uow().enter([&](rec::Session* s) {
      s->add(widget(1));
      // Without this flush the row would never reach the database, and a count of 0 would prove
      // nothing about the rollback.
      s->flush();
      try {
        throw core::utils::ValueError("boom");
      } catch (core::utils::ValueError& e) {
        thrown = &e;
        throw;
      }
    });
  } catch (core::utils::ValueError& e) {
    caught = &e;
  }
  EXPECT_EQ(caught, thrown);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(events(), (Messages{"db.tx.begin corr_id=None", "db.tx.rollback corr_id=None"}));
}

TEST_F(ServiceFile, Savepoints) {
  WidgetSvc svc(*session_);
  // A failed savepoint caught inside the unit of work: the rest commits.
  svc.uow().enter([&](rec::Session* s) {
    s->add(widget(1));
    try {
      svc.savepoint().enter([&](rec::Session* inner) {
        inner->add(widget(2));
        // Puts the INSERT for widget 2 inside the savepoint, so rolling back to it removes that
        // row and leaves widget 1.
        inner->flush();
        throw core::utils::ValueError("inner");
      });
    } catch (const core::utils::ValueError&) {
    }
    EXPECT_TRUE(s->in_transaction());
  });
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(events(), (Messages{"db.tx.begin corr_id=None", "db.savepoint.begin corr_id=None",
                                "db.savepoint.rollback corr_id=None", "db.tx.commit corr_id=None"}));
  // Let through, the whole unit of work rolls back.
  EXPECT_THROW(svc.uow().enter([&](rec::Session* s) {
    s->add(widget(3));
    // Nothing catches this inside the unit of work, so it undoes the savepoint and then the outer
    // transaction, widget 3 included.
    svc.savepoint().enter([&](rec::Session*) { throw core::utils::ValueError("inner"); });
  }),
               core::utils::ValueError);
  EXPECT_EQ(count(), 1);
  // No outer transaction: refused, with only the error line.
  capture_.handler().clear();
  try {
    // Unlike uow(), a refused savepoint logs no begin event first, so the error is the only
    // record.
    svc.savepoint().enter([](rec::Session*) {});
    ADD_FAILURE();
  } catch (const core::utils::RuntimeError& e) {
    EXPECT_EQ(e.message(),
              "savepoint() entered with no active outer transaction. savepoint requires an active uow() or "
              "begin(). corr_id=None");
  }
  const auto records = capture_.records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, fac::ERROR);
}

TEST_F(ServiceFile, RollbackAndFlushOnAWritableFile) {
  WidgetSvc svc(*session_);
  // Added outside any guard: flush() writes the row in the session's own transaction and
  // rollback() discards it.
  session_->add(widget(1));
  svc.flush();
  svc.rollback();
  EXPECT_EQ(count(), 0);
  EXPECT_FALSE(svc.sqlite_is_read_only());
  const auto m = events();
  // flush() and rollback() each log an enter and an exit line, and no db.tx events.
  ASSERT_EQ(m.size(), 4u);
  EXPECT_EQ(m[0], "enter flush corr_id=None args=() kwargs={}");
  EXPECT_EQ(m[2], "enter rollback corr_id=None args=() kwargs={}");
}

TEST_F(ServiceFile, ReadOnlyEngine) {
  {
    // The row is committed before the read-only engine opens the file, as nothing can be written
    // through that one.
    WidgetSvc writer(*session_);
    writer.uow().enter([&](rec::Session* s) { s->add(widget(1)); });
  }
  engine::Engine ro = engine::make_read_only_engine(path_);
  auto ro_session = ro.session();
  WidgetSvc svc(*ro_session);
  capture_.handler().clear();
  std::size_t seen = 0;
  // Reading works as usual, but the unit of work ends with a skip event in place of commit or
  // rollback.
  svc.uow().enter([&](rec::Session* s) { seen = s->scalars(rec::Select::records(widget_test::mapper("Widget"))).size(); });
  EXPECT_EQ(seen, 1u);
  // The savepoint is skipped too, yet the body still runs and gets a usable session, not null.
  svc.savepoint().enter([](rec::Session* s) { EXPECT_NE(s, nullptr); });
  EXPECT_EQ(events(), (Messages{"db.tx.begin corr_id=None", "db.tx.skip_read_only corr_id=None",
                                "db.savepoint.skip_read_only corr_id=None"}));
  // rollback() is refused just like flush(). Each call logs its enter line and then the error,
  // hence two records with the error second.
  for (const auto& [call, message] :
       {std::pair{&base::CoreDataSvcBase::rollback, "Rollback attempted on read-only session."},
        {&base::CoreDataSvcBase::flush, "Flush attempted on read-only session."}}) {
    capture_.handler().clear();
    try {
      (svc.*call)();
      ADD_FAILURE();
    } catch (const dx::ReadOnlyViolation& e) {
      EXPECT_EQ(e.message(), message);
    }
    const auto records = capture_.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].level, fac::ERROR);
  }
  EXPECT_TRUE(svc.sqlite_is_read_only());
}

TEST_F(ServiceFile, StatementTracing) {
  const base::SqlLoggingPolicy traced("test.trace", fac::DEBUG, true);
  // Both services trace the same session to the same logger, and each adds hooks of its own, so a
  // statement is logged once per service.
  WidgetSvc one(*session_, {.sql_logging_policy = traced});
  WidgetSvc two(*session_, {.sql_logging_policy = traced});
  // The read-only check is a statement too.
  EXPECT_FALSE(one.sqlite_is_read_only());
  EXPECT_EQ(capture_.messages("vxl.test.trace").at(0), "db.sql.begin corr_id=None params=() stmt=PRAGMA query_only");
  capture_.handler().clear();
  one.uow().enter([&](rec::Session* s) { s->add(widget(5)); });
  const auto m = capture_.messages("vxl.test.trace");
  // One INSERT gives begin, begin, end, end: both hooks run before the statement and both after
  // it. The start and commit of the transaction leave no trace lines.
  ASSERT_EQ(m.size(), 4u);  // each statement twice
  EXPECT_EQ(m[0], "db.sql.begin corr_id=None params=(5, 'w') stmt=INSERT INTO widget (id, name) VALUES (?, ?)")
      << m[0];
  EXPECT_EQ(m[1], m[0]);
  EXPECT_EQ(m[2], "db.sql.end corr_id=None rowcount=1");
  // A read: rowcount -1; a query without parameters: ().
  capture_.handler().clear();
  (void)session_->execute_text("SELECT 1");
  EXPECT_EQ(capture_.messages("vxl.test.trace").at(0), "db.sql.begin corr_id=None params=() stmt=SELECT 1");
  EXPECT_EQ(capture_.messages("vxl.test.trace").at(2), "db.sql.end corr_id=None rowcount=-1");
  session_->rollback();
  // At the default level the hooks run but nothing is written.
  WidgetSvc quiet(*session_, {.sql_logging_policy = base::SqlLoggingPolicy("test.trace", fac::WARNING, true)});
  capture_.handler().clear();
  (void)session_->execute_text("SELECT 1");
  session_->rollback();
  EXPECT_TRUE(capture_.messages("vxl.test.trace").empty());
  // A session over a plain connection: no tracing, no error.
  sqlite::Connection plain(path_, sqlite::OpenMode::read_write);
  rec::Session plain_session(plain);
  // Uses a logger name of its own, so the silence cannot come from the WARNING level set on the
  // other one.
  WidgetSvc untraced(plain_session, {.sql_logging_policy = base::SqlLoggingPolicy("test.trace2", fac::DEBUG, true)});
  (void)plain_session.execute_text("SELECT 1");
  EXPECT_TRUE(capture_.messages("vxl.test.trace2").empty());
}
