// Sessions over real SQLite files with foreign keys on: flush order, updates
// of changed columns only, the savepoint mend, rollback and expiry, merge,
// read-only refusal, stale rows and eager loading by statement count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "support/record_catalog.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace core::database::records;
namespace sqlite = core::database::sqlite;
using records_test::mapper;

// Throws `std::bad_variant_access` if the value is none or of another type, which fails the test
// that asked.
std::string text(const Datum& d) { return std::get<std::string>(d); }

// Binary mode keeps the bytes as stored, so two reads can be compared for an untouched file.
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Gives each test a fresh database file and sessions on it. `connect`, `session` and `count` open
// whatever `path_` names at the time of the call, so a test can switch to another database by
// assigning `path_` before it opens anything. Sessions share one hook object and so write to one
// log.
class RecordSession : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path("catalog.db");
    records_test::create_from_declarations(path_);
    hooks_ = std::make_shared<ExecuteHooks>();
    // Only statements sent through a session made by `session()` are logged; those of plain
    // connections, as in `count`, are not. The hook holds `this`, so no session may outlive the
    // fixture.
    hooks_->before_execute.push_back([this](const std::string& sql, const std::vector<SqlValue>&) { log_.push_back(sql); });
  }

  std::shared_ptr<sqlite::Connection> connect(bool query_only = false) const {
    auto c = std::make_shared<sqlite::Connection>(path_, sqlite::OpenMode::read_write);
    c->execute("PRAGMA foreign_keys=ON");
    if (query_only) c->execute("PRAGMA query_only=ON");
    return c;
  }
  std::unique_ptr<Session> session(bool query_only = false) {
    return std::make_unique<Session>(connect(query_only), hooks_);
  }
  // Reads over a connection of its own, so it sees what is committed and not what a session still
  // has open. The table name goes into the SQL as it is.
  std::int64_t count(const std::string& table) const {
    sqlite::Connection c(path_, sqlite::OpenMode::read_only);
    auto st = c.prepare("SELECT count(*) FROM " + table);
    st.step();
    return st.column_int64(0);
  }
  // `rfind` from position 0 can match only at the start, so a prefix that appears later in a
  // statement does not count. The match is case-sensitive, and the order of the log is kept.
  std::vector<std::string> statements_like(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& s : log_)
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    return out;
  }

  static RecordPtr manufacturer(const std::string& name) { return Record::make(mapper("Manufacturer"), {{"name", name}}); }
  // Setting the reference also puts the model into the manufacturer's `catalog_items`, so the
  // records form a graph that can be walked from either end.
  static RecordPtr model(const RecordPtr& mfr, const std::string& name, const std::string& kind) {
    auto m = Record::make(mapper("Model"), {{"model", name}, {"normalized_model", name}, {"component_type", kind}});
    m->set_one("manufacturer", mfr);
    return m;
  }
  // The fixed `length_in` of 2.5 matters to the update test, which sets the same value again and
  // expects no write.
  static RecordPtr fletch(const RecordPtr& mdl, double weight) {
    auto f = Record::make(mapper("FletchSpec"), {{"weight_gr", weight}, {"length_in", 2.5}});
    f->set_one("model", mdl);
    return f;
  }
  static RecordPtr collar(const RecordPtr& mdl, const std::string& shaft) {
    auto f = Record::make(mapper("FrontCollarSpec"), {{"weight_gr", 10.0}, {"shaft", shaft}});
    f->set_one("model", mdl);
    return f;
  }

  // Members are destroyed in reverse order, so the directory object declared first goes last,
  // after the path, the hooks and the log.
  test_support::ScratchDir dir_;
  std::string path_;
  std::shared_ptr<ExecuteHooks> hooks_;
  std::vector<std::string> log_;
};

// Four records are added in different orders, and in the last round the collar alone. Each round
// must give the same seven INSERTs: one manufacturer, two models, two base rows, then one row for
// each kind.
TEST_F(RecordSession, FlushWritesParentsFirstInAnyAddOrder) {
  const std::vector<std::vector<int>> orders = {{0, 1, 2, 3}, {3, 2, 1, 0}, {2, 0, 3, 1}, {3}};
  int round = 0;
  for (const auto& order : orders) {
    SCOPED_TRACE(round);
    auto mfr = manufacturer("Maker " + std::to_string(round));
    auto mdl = model(mfr, "m" + std::to_string(round), "fletching");
    auto f = fletch(mdl, 5.0);
    auto fc_model = model(mfr, "c" + std::to_string(round), "front_collar");
    auto fc = collar(fc_model, "x10");
    const std::vector<RecordPtr> all = {mfr, mdl, f, fc};
    auto s = session();
    // In the round `{3}` the collar leads to its model, that to the manufacturer, and the
    // manufacturer's other model to the fletching spec, so all four records are still stored.
    for (int i : order) s->add(all[i]);  // the rest comes in along the relationships
    log_.clear();
    s->commit();
    const auto inserts = statements_like("INSERT");
    std::vector<std::string> tables;
    // `INSERT INTO ` is 12 characters long, so the table name starts at position 12 and ends at
    // the next space.
    for (const auto& sql : inserts) tables.push_back(sql.substr(12, sql.find(' ', 12) - 12));
    EXPECT_EQ(tables, (std::vector<std::string>{"manufacturer", "model", "model", "spec_base", "spec_base", "fletch_spec",
                                                "front_collar_spec"}));
    // Foreign keys were filled from the parents' keys, drawn at their insert.
    EXPECT_EQ(std::get<core::utils::uuid::Uuid>(mdl->get("mfr_uid")), std::get<core::utils::uuid::Uuid>(mfr->get("uid")));
    EXPECT_EQ(std::get<core::utils::uuid::Uuid>(f->get("mdl_uid")), std::get<core::utils::uuid::Uuid>(mdl->get("uid")));
    // The commit leaves the record attached to its session, now with a row behind it.
    EXPECT_EQ(f->status(), RecordStatus::persistent);
    ++round;
  }
  EXPECT_EQ(count("manufacturer"), 4);
  EXPECT_EQ(count("fletch_spec"), 4);
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  // The kind's row repeats the base's `uid` and `mdl_uid`. The join counts only pairs that agree
  // in both, one for each of the four rounds.
  EXPECT_EQ(c.query_column("SELECT count(*) FROM fletch_spec f JOIN spec_base b ON b.uid = f.uid AND b.mdl_uid = f.mdl_uid "
                           "AND b.component_type = 'fletching'")
                .front(),
            "4");
}

// Four changes are tried in turn: one in the kind's table only, values set to what they already
// were, the same for a derived column, and one in the base table, which brings `updated_at` with
// it.
TEST_F(RecordSession, UpdatesCarryOnlyChangedColumnsOfChangedRows) {
  core::utils::uuid::Uuid spec_uid;
  {
    auto s = session();
    auto f = fletch(model(manufacturer("Maker"), "m", "fletching"), 5.0);
    s->add(f);
    s->commit();
    // The key is drawn at the insert, so it can be read only after the commit.
    spec_uid = std::get<core::utils::uuid::Uuid>(f->get("uid"));
  }
  // Reads the committed value over another connection. There is a single spec, so the first row is
  // the one wanted.
  const auto stamp = [&] {
    sqlite::Connection c(path_, sqlite::OpenMode::read_only);
    return *c.query_column("SELECT updated_at FROM spec_base").front();
  };
  const std::string before = stamp();

  auto s = session();
  // Asked for by the base mapper, the record still comes back as its own kind, with the columns of
  // both tables.
  RecordPtr f = s->get(mapper("SpecBase"), spec_uid);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->class_name(), "FletchSpec");  // polymorphic get
  // Drops the SELECTs of the `get`, so the exact comparison below sees the flush alone.
  log_.clear();
  f->set("weight_gr", 6.0);
  f->set("length_in", 2.5);  // unchanged: not written
  s->flush();
  // `length_in` was set to 2.5 again and is missing from the statement; the base table, where
  // nothing changed, gets no UPDATE at all.
  EXPECT_EQ(log_, (std::vector<std::string>{"UPDATE fletch_spec SET weight_gr=? WHERE uid = ?"}));
  s->commit();
  EXPECT_EQ(stamp(), before);  // a kind-only change leaves updated_at

  log_.clear();
  f->set("weight_gr", 6.0);
  // The log was cleared before these two steps along the relationships, so the empty log below
  // also shows that both records were already loaded.
  auto m = f->get_one("model")->get_one("manufacturer");
  m->set("name", std::get<std::string>(m->get("name")));  // the same name, the same normalised name
  s->flush();
  EXPECT_TRUE(log_.empty());

  // `deleted_at` lives in `spec_base`, so this time the base row is written, and its `updated_at`
  // is renewed in the same statement.
  f->set("deleted_at", records_test::next_time());
  s->flush();
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "UPDATE spec_base SET deleted_at=?, updated_at=? WHERE uid = ?");
  s->commit();
  EXPECT_NE(stamp(), before);
}

// In SQLite a SAVEPOINT outside a transaction opens one itself, and its RELEASE then commits. The
// session must therefore have sent its BEGIN before the savepoint, or the rollback would come too
// late.
TEST_F(RecordSession, ASavepointFirstIsInsideTheUnitOfWork) {
  {
    auto s = session();
    Transaction& tx = s->begin();
    Transaction& sp = s->begin_nested();  // the unit of work's first statement
    s->add(manufacturer("Maker"));
    // Writes the pending manufacturer and ends only the savepoint; the row still depends on the
    // outer transaction.
    sp.commit();  // RELEASE
    // An error now undoes the unit of work: nothing may stay stored.
    tx.rollback();
  }
  // Counted over another connection, so a row committed by the RELEASE would be seen here.
  EXPECT_EQ(count("manufacturer"), 0);
  EXPECT_EQ(count("model"), 0);
}

// A failed flush blocks the session until the savepoint is rolled back; after that the outer
// transaction carries on with what it had before the savepoint.
TEST_F(RecordSession, AnIntegrityErrorInASavepointLeavesTheOuterTransactionUsable) {
  auto s = session();
  Transaction& tx = s->begin();
  // Added before the savepoint opens and without a flush of its own, yet its row must survive the
  // savepoint's rollback.
  s->add(manufacturer("First"));
  // Trimmed and in lower case this is `first`, the same as for the record above, so the unique
  // column refuses it although the names differ.
  auto doomed = manufacturer(" FIRST");
  Transaction& sp = s->begin_nested();
  s->add(doomed);
  try {
    s->flush();
    FAIL() << "the duplicate normalised name was stored";
  } catch (const sqlite::SqliteError& e) {
    EXPECT_STREQ(e.type_name(), "IntegrityError");
    EXPECT_STREQ(e.what(), "UNIQUE constraint failed: manufacturer.normalized_name");
  }
  // Neither a commit nor a query may go on after the failure; both throw until the rollback below.
  EXPECT_THROW(s->commit(), PendingRollbackError);
  EXPECT_THROW(s->execute(Select::records(mapper("Manufacturer"))), PendingRollbackError);
  sp.rollback();
  EXPECT_EQ(doomed->session(), nullptr);  // the undone record left the session
  // Shows that the session takes new work again: this record and `First` are committed together.
  s->add(manufacturer("Second"));
  tx.commit();
  EXPECT_EQ(count("manufacturer"), 2);
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  EXPECT_EQ(c.query_column("SELECT name FROM manufacturer ORDER BY name"),
            (std::vector<std::optional<std::string>>{"First", "Second"}));
}

// A flushed change and a flushed insert are undone together. The new record leaves the session as
// transient, and the old one drops its values so that the next read fetches them from the file.
TEST_F(RecordSession, RollbackExpiresWhatItUndid) {
  auto s = session();
  auto m = manufacturer("Kept");
  s->add(m);
  s->commit();
  auto added = manufacturer("Added");
  s->add(added);
  m->set("name", std::string("Changed"));
  s->flush();
  s->rollback();
  EXPECT_EQ(added->session(), nullptr);
  EXPECT_EQ(added->status(), RecordStatus::transient);
  // The changed value must not stay in memory, because the database no longer agrees with it.
  const auto unloaded = m->unloaded();
  EXPECT_NE(std::find(unloaded.begin(), unloaded.end(), "name"), unloaded.end());
  log_.clear();
  EXPECT_EQ(text(m->get("name")), "Kept");  // loaded again on first read
  // One SELECT for the expired record, sent by the read of `name` and not by the rollback.
  EXPECT_EQ(statements_like("SELECT").size(), 1u);
  // Would store `Changed` or insert `Added` if either were still marked as pending.
  s->commit();  // nothing undone is flushed again
  EXPECT_EQ(count("manufacturer"), 1);
}

// Merging copies the state of a record without a session onto the one the new session holds for
// the same key, and returns that one; the argument stays outside.
TEST_F(RecordSession, MergeOfADetachedRecord) {
  RecordPtr detached;
  {
    auto s = session();
    auto m = manufacturer("Maker");
    s->add(model(m, "x", "shaft"));
    s->commit();
    detached = s->scalars(Select::records(mapper("Manufacturer"))).front();
    // Closing detaches the records but leaves their loaded values readable and changeable.
    s->close();
  }
  EXPECT_EQ(detached->status(), RecordStatus::detached);
  // An unknown name is an attribute error in a detached record too, not a complaint about the lost
  // session.
  EXPECT_THROW(detached->get_one("nothing"), core::utils::AttributeError);
  // The derived `normalized_name` follows without a session as well; the merge below carries both.
  detached->set("name", std::string("Renamed"));

  auto s = session();
  RecordPtr merged = s->merge(detached);
  EXPECT_NE(merged, detached);
  EXPECT_EQ(merged->session(), s.get());
  EXPECT_EQ(detached->session(), nullptr);  // the given record is unchanged
  EXPECT_EQ(text(merged->get("name")), "Renamed");
  EXPECT_EQ(text(merged->get("normalized_name")), "renamed");
  // The merge follows the relationship, and the one model must appear once, not as an old and a
  // new copy.
  EXPECT_EQ(merged->get_many("catalog_items").size(), 1u);
  s->commit();
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  EXPECT_EQ(c.query_column("SELECT name FROM manufacturer").front(), "Renamed");
}

// A detached record still gives out values it has; only an expired one needs a load, and without a
// session that load has to throw.
TEST_F(RecordSession, ADetachedRecordCannotLoad) {
  RecordPtr m;
  {
    auto s = session();
    s->add(manufacturer("Maker"));
    s->commit();
    // Empties the session, so the query below makes a record from the row instead of returning the
    // one just added.
    s->expunge_all();
    m = s->scalars(Select::records(mapper("Manufacturer"))).front();
    // Drops the loaded values while the session is still there; after the close nothing can bring
    // them back.
    s->expire(m);
    s->close();
  }
  EXPECT_THROW(m->get("name"), DetachedInstanceError);
}

TEST_F(RecordSession, AReadOnlyConnectionReadsAndRefusesWrites) {
  {
    auto s = session();
    s->add(manufacturer("Maker"));
    s->commit();
  }
  const std::string before = file_bytes(path_);
  {
    // The file is opened for writing, but `query_only` makes SQLite refuse each change on this
    // connection.
    auto s = session(true);
    auto m = s->scalars(Select::records(mapper("Manufacturer")));
    ASSERT_EQ(m.size(), 1u);
    // Changing the record touches memory only; the refusal comes when the commit sends the UPDATE.
    m[0]->set("name", std::string("Other"));
    try {
      s->commit();
      FAIL() << "a read-only connection wrote";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "OperationalError");
      EXPECT_STREQ(e.what(), "attempt to write a readonly database");
    }
    s->rollback();
  }
  // Compares whole files, so even a changed header byte would be noticed.
  EXPECT_EQ(file_bytes(path_), before);
}

// An UPDATE that matches no row is no error to SQLite. The session has to compare the number of
// matched rows with the number it expected and raise the error itself.
TEST_F(RecordSession, AnUpdateOfARowDeletedElsewhereIsStale) {
  auto s = session();
  auto m = manufacturer("Maker");
  s->add(m);
  s->commit();
  {
    // Runs outside the session and commits at once, so the session's record does not learn that
    // its row is gone.
    auto other = connect();
    other->execute("DELETE FROM manufacturer");
  }
  m->set("name", std::string("Renamed"));
  try {
    s->flush();
    FAIL();
  } catch (const StaleDataError& e) {
    EXPECT_STREQ(e.what(), "UPDATE statement on table 'manufacturer' expected to update 1 row(s); 0 were matched.");
  }
  s->rollback();
}

// The same refusal comes from two places. Without loaded children the DELETE itself reaches the
// database and the foreign key stops it; with loaded children their `mfr_uid` is first set to
// NULL, which the NOT NULL column refuses.
TEST_F(RecordSession, DeletingAParentWithChildrenIsRefused) {
  {
    auto s = session();
    s->add(model(manufacturer("Maker"), "x", "shaft"));
    s->commit();
  }
  struct Case {
    bool load_children;
    const char* message;
  };
  for (const Case& c : {Case{false, "FOREIGN KEY constraint failed"}, Case{true, "NOT NULL constraint failed: model.mfr_uid"}}) {
    SCOPED_TRACE(c.message);
    auto s = session();
    auto m = s->scalars(Select::records(mapper("Manufacturer")).options({})).front();
    // Expiring drops the loaded children, and reading `name` brings back the columns but not
    // `catalog_items`.
    if (!c.load_children) s->expire(m), m->get("name");
    s->delete_(m);
    try {
      s->flush();
      FAIL();
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      EXPECT_STREQ(e.what(), c.message);
    }
    // Has to undo the refused delete, or the second case would not find the manufacturer.
    s->rollback();
    EXPECT_EQ(count("manufacturer"), 1);
    EXPECT_EQ(count("model"), 1);
  }
}

TEST_F(RecordSession, ACodecRefusalWritesNothing) {
  auto s = session();
  auto f = fletch(model(manufacturer("Maker"), "m", "fletching"), 5.0);
  // `set` takes the text as it is; the type of the column is checked only when the value is to be
  // written.
  f->set("length_in", std::string("long"));
  s->add(f);
  EXPECT_THROW(s->commit(), core::utils::TypeError);
  s->rollback();
  EXPECT_EQ(count("manufacturer"), 0);
  EXPECT_EQ(count("spec_base"), 0);
}

// Both ends of a relationship are kept in step in memory, before any session exists. A spec sits
// in the variants of one model at a time.
TEST_F(RecordSession, ASpecBelongsToOneModelsVariants) {
  auto mfr = manufacturer("Maker");
  auto a = model(mfr, "a", "fletching");
  auto b = model(mfr, "b", "fletching");
  auto f = fletch(a, 5.0);
  EXPECT_EQ(a->get_many("variants").size(), 1u);
  // Appending to a second model would move the spec silently, so it is refused and the spec stays
  // with `a`.
  EXPECT_THROW(b->append("variants", f), InvalidRequestError);
  // One assignment changes both lists: the spec leaves the variants of `a` and enters those of
  // `b`.
  f->set_one("model", b);  // moving it through its own reference is allowed
  EXPECT_TRUE(a->get_many("variants").empty());
  EXPECT_EQ(b->get_many("variants").size(), 1u);
  auto s = session();
  s->add(mfr);
  s->close();  // the graph leaves the session as detached records, no longer a cycle
}

// The second query meets a row whose record is already held. It must return that same record and
// not write the row's old name over the one set in memory.
TEST_F(RecordSession, AQueryKeepsTheValuesOfAHeldRecord) {
  auto s = session();
  s->add(manufacturer("Maker"));
  s->commit();
  auto m = s->scalars(Select::records(mapper("Manufacturer"))).front();
  m->set("name", std::string("Unsaved"));
  auto again = s->scalars(Select::records(mapper("Manufacturer"))).front();
  EXPECT_EQ(again, m);
  EXPECT_EQ(text(again->get("name")), "Unsaved");
}

// Enough records for the identity map to grow several times (its list over
// several blocks, its table over several pages), then gaps left all over it:
// every held record is still found by its key, every one let go is loaded
// anew.
TEST_F(RecordSession, OneRecordPerIdentityThroughGrowthAndRemovals) {
  constexpr int kCount = 2500;
  {
    auto s = session();
    for (int i = 0; i < kCount; ++i) s->add(manufacturer("Maker " + std::to_string(i)));
    s->commit();
  }
  const Mapper& m = mapper("Manufacturer");
  auto s = session();
  const auto loaded = s->scalars(Select::records(m));
  // Later loops index `loaded` and `keys` up to `kCount`, so the size is asserted first.
  ASSERT_EQ(loaded.size(), static_cast<std::size_t>(kCount));
  std::vector<Datum> keys;
  for (const auto& r : loaded) keys.push_back(r->get("uid"));
  // Lets go of every multiple of 3 and every index with remainder 1 by 7: 0, 1, 3, 6, 8, 9 and so
  // on. That is 9 of each 21 in a row, in all 1072 of the 2500 records, which leaves 1428 held.
  auto let_go = [](int i) { return i % 3 == 0 || i % 7 == 1; };
  for (int i = 0; i < kCount; ++i)
    if (let_go(i)) s->expunge(loaded[i]);
  log_.clear();
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    if (let_go(i)) continue;
    // Compares pointers: the map must give back the very object, not an equal copy.
    EXPECT_EQ(s->get(m, keys[i]), loaded[i]);
  }
  EXPECT_TRUE(log_.empty());  // all from the map
  for (int i = 0; i < kCount; ++i) {
    SCOPED_TRACE(i);
    if (!let_go(i)) continue;
    const auto again = s->get(m, keys[i]);
    ASSERT_NE(again, nullptr);
    // `loaded` still owns the record that was let go, so its address cannot be reused and a
    // different pointer does mean a new object.
    EXPECT_NE(again, loaded[i]);
    EXPECT_EQ(text(again->get("name")), text(loaded[i]->get("name")));
    // The newly loaded record has taken the free place in the map, so the second lookup gives the
    // same object.
    EXPECT_EQ(s->get(m, keys[i]), again);
  }
  // A second query returns the held records, whichever way they came in.
  const auto reloaded = s->scalars(Select::records(m));
  ASSERT_EQ(reloaded.size(), loaded.size());
  for (const auto& r : reloaded) EXPECT_EQ(r, s->get(m, r->get("uid")));
  for (int i = 0; i < kCount; ++i) {
    if (let_go(i)) continue;
    // A held record must be among the results by identity; a second copy made for its row would
    // not be found.
    EXPECT_NE(std::find(reloaded.begin(), reloaded.end(), loaded[i]), reloaded.end()) << i;
  }
}

// Records are made a few rows ahead of the identity map taking them. A result
// whose rows repeat a record still gives that one record, and a value refused
// in the middle of a long result leaves the rows before it held and no other.
TEST_F(RecordSession, ARepeatedRecordIsOneAndARefusalMidResultKeepsTheRowsBeforeIt) {
  const Mapper& m = mapper("Manufacturer");
  constexpr int kCount = 40;
  constexpr int kRefused = 21;
  // Two digits make the text order the numeric one: `Maker 02` sorts before `Maker 10`. So
  // `keys[i]`, read in name order, belongs to `name(i)`.
  auto name = [](int i) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "Maker %02d", i);
    return std::string(buf);
  };
  std::vector<Datum> keys;
  {
    auto s = session();
    auto first = manufacturer(name(0));
    s->add(first);
    // These 35 models belong to the first manufacturer, so joining along `catalog_items` repeats
    // that one manufacturer in 35 rows.
    for (int i = 0; i < 35; ++i) s->add(model(first, std::to_string(100 + i), "fletching"));
    for (int i = 1; i < kCount; ++i) s->add(manufacturer(name(i)));
    s->commit();
    for (const auto& r : s->scalars(Select::records(m).order_by({column(m, "name")}))) keys.push_back(r->get("uid"));
  }
  ASSERT_EQ(keys.size(), static_cast<std::size_t>(kCount));
  {
    auto s = session();
    const auto rows = s->scalars(Select::records(m).join(m, "catalog_items"));
    ASSERT_EQ(rows.size(), 35u);
    // The session is new and held nothing, so the repeats meet within a single result, not through
    // an earlier query.
    for (const auto& r : rows) EXPECT_EQ(r, rows.front());
    EXPECT_TRUE(datum_equal(rows.front()->get("uid"), keys[0]));
  }

  // The stored text of one row can no longer be read as a time. Sorted by name, this row has 21
  // before it and 18 after it.
  sqlite::Connection(path_, sqlite::OpenMode::read_write)
      .execute("UPDATE manufacturer SET updated_at = 'not a time' WHERE name = '" + name(kRefused) + "'");
  auto s = session();
  // The order matters: only with the names sorted are the rows before the refusal exactly the
  // indexes 0 to 20.
  EXPECT_THROW(s->scalars(Select::records(m).order_by({column(m, "name")})), core::utils::ValueError);
  log_.clear();
  // Each of these must come from the map with its own name, which also shows that keys and records
  // were not shifted against each other.
  for (int i = 0; i < kRefused; ++i) {
    const auto held = s->get(m, keys[i]);
    ASSERT_NE(held, nullptr) << i;
    EXPECT_EQ(text(held->get("name")), name(i));
  }
  EXPECT_TRUE(log_.empty());  // all from the map
  // The refused record was not kept half made: asking for it reads the row again and meets the
  // same value.
  EXPECT_THROW(s->get(m, keys[kRefused]), core::utils::ValueError);
  log_.clear();
  // The row after the refused one may already have been made into a record when the error came,
  // but it must not have entered the map, so this `get` has to send a SELECT.
  const auto after = s->get(m, keys[kRefused + 1]);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(text(after->get("name")), name(kRefused + 1));
  EXPECT_FALSE(statements_like("SELECT").empty());  // loaded only now
}

// A table of 70 columns: an integer key and c1 .. c69, c66 with an insert
// default. Past the 64th column a record's flags and an INSERT's column set
// no longer fit in one word.
std::string wide_column(int k) {
  std::string name = "c";
  name += std::to_string(k);
  return name;
}

// The registry refers to the metadata and the mapper lives in the registry. As function statics
// they are built once, in this order, and stay until the program ends, so the returned reference
// can be kept.
const Mapper& wide() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = []() -> const Mapper& {
    std::vector<Column> columns = {{.name = "id", .type = types::integer(), .primary_key = true}};
    for (int i = 1; i < 70; ++i) columns.push_back({.name = wide_column(i), .type = types::integer()});
    // `id` takes index 0, so index k is column `ck` and 66 is `c66`. The first 64 columns are `id`
    // and `c1` to `c63`; `c64` is the first one past them.
    columns[66].insert_default = [] { return Datum(std::int64_t{66}); };
    return registry.map(Declaration{.class_name = "Wide", .table = "wide", .columns = std::move(columns)});
  }();
  return m;
}

// Records of the wide table keep each column apart: INSERTs of column sets
// that differ only past the 64th column each name their own, none leaves
// its column out, a loaded record holds every column, and an UPDATE carries
// only the one changed.
TEST_F(RecordSession, ColumnsPastTheSixtyFourthKeepTheirOwnPlace) {
  // From here on `session()` opens this file and not the catalog made by `SetUp`.
  path_ = dir_.path("wide.db");
  records_test::run_script(path_, wide().registry().metadata().create_statements().front());
  struct Case {
    std::vector<std::pair<std::string, Datum>> values;
    std::string insert;
  };
  // The first two cases differ only in `c64`. In the first, `c69` is none and is left out, while
  // `c66` joins through its default; in the third the given -6 takes the place of the default.
  const std::vector<Case> cases = {
      {{{"c1", std::int64_t{1}}, {"c64", std::int64_t{64}}, {"c65", std::int64_t{65}}, {"c69", std::monostate{}}},
       "INSERT INTO wide (c1, c64, c65, c66) VALUES (?, ?, ?, ?)"},
      {{{"c1", std::int64_t{1}}, {"c65", std::int64_t{65}}}, "INSERT INTO wide (c1, c65, c66) VALUES (?, ?, ?)"},
      {{{"c1", std::int64_t{1}}, {"c66", std::int64_t{-6}}, {"c69", std::int64_t{69}}},
       "INSERT INTO wide (c1, c66, c69) VALUES (?, ?, ?)"},
  };
  {
    auto s = session();
    for (const auto& c : cases) {
      s->add(Record::make(wide(), c.values));
      // A flush for each record keeps the INSERTs in the order of the cases and lets the ids rise
      // in that order, on which the sorted query below relies.
      s->flush();
    }
    s->commit();
  }
  const auto inserts = statements_like("INSERT");
  ASSERT_EQ(inserts.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(inserts[i], cases[i].insert) << i;

  auto s = session();
  const auto loaded = s->scalars(Select::records(wide()).order_by({column(wide(), "id")}));
  ASSERT_EQ(loaded.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(loaded[i]->unloaded().empty());
    for (int k = 1; k < 70; ++k) {
      const std::string key = wide_column(k);
      // Starts from what an untouched column holds, 66 for `c66` and none for the rest, then takes
      // the case's own value. For the third case and k = 66 that gives 66 first and -6 after the
      // loop.
      Datum expected = k == 66 ? Datum(std::int64_t{66}) : Datum();
      for (const auto& [name, value] : cases[i].values)
        if (name == key) expected = value;
      // `peek` gives a pointer to the held value, so a column that was loaded as none can be told
      // from one that is not held.
      const Datum* held = loaded[i]->peek(key);
      ASSERT_NE(held, nullptr) << key;
      EXPECT_TRUE(datum_equal(*held, expected)) << key << ": " << datum_repr(*held);
    }
  }
  log_.clear();
  // `c67` goes from none to 67 and is written; `c65` gets the value it had and must not appear in
  // the UPDATE.
  loaded[0]->set("c67", std::int64_t{67});
  loaded[0]->set("c65", std::int64_t{65});  // as it was
  s->commit();
  EXPECT_EQ(statements_like("UPDATE"), std::vector<std::string>{"UPDATE wide SET c67=? WHERE id = ?"});
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  // Only the first row may have changed; the other two keep NULL in the same column.
  EXPECT_EQ(c.query_column("SELECT c67 FROM wide ORDER BY id"),
            (std::vector<std::optional<std::string>>{"67", std::nullopt, std::nullopt}));
  EXPECT_EQ(c.query_column("SELECT c66 FROM wide ORDER BY id"),
            (std::vector<std::optional<std::string>>{"66", "66", "-6"}));
}

const Mapper& setting() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "Setting",
      .table = "setting",
      .columns = {{.name = "scope", .type = types::string(), .primary_key = true},
                  {.name = "position", .type = types::integer(), .primary_key = true},
                  {.name = "value", .type = types::string()}},
  });
  return m;
}

// Keys of text and integer, short and long: each finds its held record, and
// the key the session keeps addresses the row that an UPDATE and a DELETE
// change.
TEST_F(RecordSession, CompositeKeysOfEveryLengthFindTheirRecordAndRow) {
  // Lengths in bytes are 0, 3, 10, 11, 19, 20 and 66, the last being 64 letters and one character
  // of two bytes.
  const std::vector<std::string> scopes = {"", "abc", std::string(10, 'k'), std::string(11, 'k'), std::string(19, 'k'),
                                           std::string(20, 'k'), std::string(64, 'k') + "\xc3\xa9"};
  path_ = dir_.path("settings.db");
  records_test::run_script(path_, setting().registry().metadata().create_statements().front());
  {
    auto s = session();
    for (std::size_t i = 0; i < scopes.size(); ++i)
      s->add(Record::make(setting(), {{"scope", scopes[i]}, {"position", std::int64_t(i) - 3}, {"value", std::string("v")}}));
    s->commit();
  }
  // The parts follow the order in which the key columns are declared: scope, then position.
  auto key = [&](std::size_t i) { return std::vector<Datum>{scopes[i], std::int64_t(i) - 3}; };
  auto s = session();
  const auto loaded = s->scalars(Select::records(setting()));
  ASSERT_EQ(loaded.size(), scopes.size());
  log_.clear();
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    SCOPED_TRACE(scopes[i].size());
    const auto r = s->get(setting(), key(i));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(text(r->get("scope")), scopes[i]);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), r), loaded.end());
    // The new value names its index, so an UPDATE that hit the wrong row would show in the final
    // comparison.
    r->set("value", "changed " + std::to_string(i));
  }
  EXPECT_TRUE(log_.empty());
  s->commit();  // one UPDATE per row, each matching its row
  EXPECT_EQ(statements_like("UPDATE").size(), scopes.size());
  s->delete_(s->get(setting(), key(scopes.size() - 1)));
  s->commit();
  // The deleted record must have left the map as well, otherwise this would return it.
  EXPECT_EQ(s->get(setting(), key(scopes.size() - 1)), nullptr);
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  std::vector<std::optional<std::string>> expected;
  // Stops one short because the last row was deleted: `changed 0` to `changed 5` remain.
  for (std::size_t i = 0; i + 1 < scopes.size(); ++i) expected.push_back("changed " + std::to_string(i));
  EXPECT_EQ(c.query_column("SELECT value FROM setting ORDER BY position"), expected);
}

const Mapper& sample() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "Sample",
      .table = "sample",
      .columns = {{.name = "at", .type = types::floating(), .primary_key = true},
                  {.name = "tag", .type = types::blob(), .primary_key = true},
                  {.name = "label", .type = types::string(), .primary_key = true},
                  {.name = "note", .type = types::string()}},
  });
  return m;
}

// A loaded row's key is hashed from the row as read, a key asked for from the
// key the session keeps: for reals (0.0 asked for as -0.0), blobs and texts
// from empty to past the key's own room, both reach the one record, and no
// statement is sent.
TEST_F(RecordSession, KeysOfEveryKindLoadedAreFoundWithoutAStatement) {
  struct Key {
    double at;
    std::string tag;
    std::string label;
  };
  // Blob lengths are 0, 3, 8, 16 and 31 bytes, text lengths 0, 1, 9, 30 and 2, so short and long
  // parts are mixed within one key.
  const std::vector<Key> keys = {{0.0, "", ""},
                                 {1.5, "abc", "x"},
                                 {-2.25, std::string(8, '\x01'), std::string(9, 'l')},
                                 {1e300, std::string(16, '\xff'), std::string(30, 'm')},
                                 {0.5, std::string(31, 'b'), "\xc3\xa9"}};
  path_ = dir_.path("samples.db");
  records_test::run_script(path_, sample().registry().metadata().create_statements().front());
  {
    auto s = session();
    for (const auto& k : keys)
      s->add(Record::make(sample(), {{"at", k.at}, {"tag", Bytes{k.tag}}, {"label", k.label}, {"note", std::string("n")}}));
    s->commit();
  }
  auto s = session();
  const auto loaded = s->scalars(Select::records(sample()));
  ASSERT_EQ(loaded.size(), keys.size());
  log_.clear();
  for (const auto& k : keys) {
    SCOPED_TRACE(k.tag.size());
    // 0.0 and -0.0 are equal but differ in their sign bit, so a hash over the raw bits would miss
    // the record.
    const auto r = s->get(sample(), {k.at == 0.0 ? -0.0 : k.at, Bytes{k.tag}, k.label});
    ASSERT_NE(r, nullptr);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), r), loaded.end());
  }
  EXPECT_TRUE(log_.empty());
}

// Loads 3 and then 200 manufacturers with two models and two specs each, walks the whole graph and
// compares the number of statements. One lazy load per record would make the second number grow.
TEST_F(RecordSession, EagerLoadingTakesAsManyStatementsForThreeAsForTwoHundred) {
  auto statements_for = [&](int makers) {
    records_test::create_from_declarations(dir_.path("n" + std::to_string(makers) + ".db"));
    path_ = dir_.path("n" + std::to_string(makers) + ".db");
    {
      auto s = session();
      for (int i = 0; i < makers; ++i) {
        auto m = manufacturer("Maker " + std::to_string(i));
        // The returned spec is dropped here, but the model's variants hold it and the manufacturer
        // holds the model, so adding `m` stores them all.
        fletch(model(m, "f", "fletching"), 5.0);
        collar(model(m, "c", "front_collar"), "x10");
        s->add(m);
      }
      s->commit();
    }
    auto s = session();
    log_.clear();
    auto makers_loaded = s->scalars(Select::records(mapper("Manufacturer")));
    std::size_t kinds = 0;
    for (const auto& m : makers_loaded)
      for (const auto& mdl : m->get_many("catalog_items")) {
        EXPECT_EQ(mdl->get_one("manufacturer"), m);
        for (const auto& v : mdl->get_many("variants")) {
          EXPECT_EQ(v->get_one("model"), mdl);
          // A fletching spec counts 1 and any other kind 100, so one of each per manufacturer
          // gives 101: 303 for three manufacturers.
          kinds += v->class_name() == "FletchSpec" ? 1 : 100;
          // Columns of the kind's own table must be there too, not only those of the base.
          EXPECT_TRUE(v->unloaded().empty());
        }
      }
    EXPECT_EQ(kinds, static_cast<std::size_t>(101 * makers));
    // Taken after the walk, so a load caused by one of the reads above is included.
    return log_.size();
  };
  const auto three = statements_for(3);
  const auto many = statements_for(200);
  EXPECT_EQ(three, many);
  EXPECT_EQ(three, 3u);  // manufacturers, their models, the models' specs of every kind
}

// Goes through the same records by attribute name with dynamic values: construction, reading,
// writing, and the errors for unknown names and wrong types.
TEST_F(RecordSession, ByNameReadAndWriteAsDynamicValues) {
  using core::utils::value::Value;
  auto mfr = Record::make_from_values(mapper("Manufacturer"), {{"name", Value("Maker")}});
  auto mdl = Record::make_from_values(mapper("Model"), {{"model", Value("x")},
                                                        {"normalized_model", Value("x")},
                                                        {"component_type", Value("shaft")},
                                                        {"manufacturer", Value(std::shared_ptr<const core::utils::value::Object>(mfr))}});
  // Construction from dynamic values also runs the derivation from `name`; `repr` adds the quotes.
  EXPECT_EQ(core::utils::value::repr(mfr->read("normalized_name")), "'maker'");
  EXPECT_TRUE(mfr->read("uid").is_none());  // no key before the insert
  const Value items = mfr->read("catalog_items");
  // Nothing was appended to this list: the model entered it when its `manufacturer` was given.
  ASSERT_EQ(items.as_sequence().size(), 1u);
  EXPECT_EQ(items.as_sequence()[0].type_name(), "Model");
  // The element is the model itself wrapped as an object value, not a copy of its columns.
  EXPECT_TRUE(items.as_sequence()[0] == Value(std::shared_ptr<const core::utils::value::Object>(mdl)));
  EXPECT_THROW(mfr->read("dto"), core::utils::AttributeError);
  // Where `read` throws for a name that is not mapped, `get_attribute` answers with an empty
  // optional.
  EXPECT_FALSE(mfr->get_attribute("is_deleted").has_value());
  // A list does not fit a text column and a text does not fit a reference; both are refused at the
  // write, without waiting for a flush.
  EXPECT_THROW(mfr->write("name", Value::list({})), core::utils::TypeError);
  EXPECT_THROW(mdl->write("manufacturer", Value("text")), core::utils::TypeError);
  try {
    Record::make_from_values(mapper("Manufacturer"), {{"x", Value(1)}});
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_STREQ(e.what(), "'x' is an invalid keyword argument for Manufacturer");
  }
  auto s = session();
  // The manufacturer comes in along the reference, which is why its key can be read after the
  // commit.
  s->add(mdl);
  s->commit();
  EXPECT_EQ(mfr->read("uid").type_name(), "UUID");
  // Each value of a result row is paired with its column's name, so `second` is the value.
  Result r = s->execute(Select::columns({column(mapper("Manufacturer"), "name").label("n")}));
  EXPECT_EQ(core::utils::value::repr(r.values(0)[0].second), "'Maker'");
}

TEST_F(RecordSession, TransactionsBeginOnTheFirstStatement) {
  auto s = session();
  EXPECT_FALSE(s->in_transaction());
  s->scalars(Select::records(mapper("Manufacturer")));
  EXPECT_TRUE(s->in_transaction());  // autobegun by the read; SQLite holds no transaction yet
  EXPECT_TRUE(connect()->handle() != nullptr);
  // The read above has already begun a transaction, and a second one cannot be begun beside it.
  EXPECT_THROW(s->begin(), InvalidRequestError);
  Transaction* outer = s->get_transaction();
  ASSERT_NE(outer, nullptr);
  EXPECT_FALSE(outer->nested());
  s->rollback();
  EXPECT_FALSE(s->in_transaction());
  // The scoped forms: a throw rolls back, a return commits.
  EXPECT_THROW(s->begin([&](Session& in) {
    in.add(manufacturer("Undone"));
    // Sends the INSERT before the throw, so there is a row to be undone and not just a pending
    // record.
    in.flush();
    throw core::utils::ValueError("stop");
  }),
               core::utils::ValueError);
  s->begin([&](Session& in) {
    in.add(manufacturer("Kept"));
    // The inner exception is caught inside the outer function, which then returns normally. So the
    // savepoint is undone while `Kept` is committed.
    EXPECT_THROW(in.begin_nested([&](Session& inner) {
      inner.add(manufacturer("Inner"));
      inner.flush();
      throw core::utils::ValueError("stop");
    }),
                 core::utils::ValueError);
  });
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  EXPECT_EQ(c.query_column("SELECT name FROM manufacturer"), (std::vector<std::optional<std::string>>{"Kept"}));
}

// Covers what the layer adds to an INSERT by itself, the lookup by a key of two parts, and the
// order of the DELETEs for a record stored in two tables.
TEST_F(RecordSession, DefaultsKeysAndDeletes) {
  auto s = session();
  // A none value is left out of the INSERT, so the layer's default applies.
  auto link = Record::make(mapper("CommunityLink"), {{"entity_type", std::string("model")},
                                                     {"local_uid", records_test::next_uuid()},
                                                     {"link_state", std::monostate{}}});
  s->add(link);
  auto f = fletch(model(manufacturer("Maker"), "m", "fletching"), 5.0);
  s->add(f);
  s->commit();
  // The default is copied back into the record, so memory and row agree without a reload.
  EXPECT_EQ(text(link->get("link_state")), "unlinked");
  EXPECT_FALSE(is_none(link->get("created_at")));
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  const auto stored = c.query_column("SELECT created_at FROM community_link").front();
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 26u);  // "YYYY-MM-DD HH:MM:SS.ffffff", no zone
  EXPECT_EQ(std::get<core::utils::datetime::DateTime>(link->get("created_at")).time.utc_offset_seconds, std::nullopt);
  // The key is the session's identity: get finds the record without a statement.
  log_.clear();
  // Key parts are given in their declared order; the record was only added, not queried, so the
  // insert itself must have entered it in the map.
  EXPECT_EQ(s->get(mapper("CommunityLink"), {Datum(std::string("model")), link->get("local_uid")}), link);
  EXPECT_TRUE(log_.empty());
  // Deleting a spec removes its kind row first.
  s->delete_(f);
  s->commit();
  // The reverse of the insert order: the kind's row goes before the base row whose `uid` it
  // shares.
  EXPECT_EQ(statements_like("DELETE"),
            (std::vector<std::string>{"DELETE FROM fletch_spec WHERE uid = ?", "DELETE FROM spec_base WHERE uid = ?"}));
  EXPECT_EQ(f->status(), RecordStatus::detached);
  EXPECT_EQ(count("spec_base"), 0);
}

}  // namespace

const Mapper& keyed() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "T",
      .table = "t",
      .columns = {{.name = "id", .type = types::integer(), .primary_key = true}, {.name = "v", .type = types::string()}},
  });
  return m;
}

// A changed key, written by a flush, moves its record: the new key finds it
// without a statement, the old one finds no record, and later updates and
// deletes reach the row under its new key. Integer and composite keys, the
// composite changed in one part.
TEST_F(RecordSession, AChangedKeyMovesItsRecordAtTheFlush) {
  // `from` finds the record, `change` is set on it and `to` is the key it must have afterwards.
  // `rows` fills the table past the session, so the record is loaded and not added.
  struct Case {
    const char* name;
    const Mapper& mapper;
    std::vector<Datum> from;
    std::vector<std::pair<std::string, Datum>> change;
    std::vector<Datum> to;
    std::string value_column;
    std::string rows;
  };
  // The composite case changes only the position, from 1 to 9. The other row has the same scope,
  // so a lookup that went by the first part alone would confuse them.
  const std::vector<Case> cases = {
      {"integer", keyed(), {std::int64_t{2}}, {{"id", std::int64_t{7}}}, {std::int64_t{7}}, "v",
       "INSERT INTO t (id) VALUES (1), (2)"},
      {"composite", setting(), {std::string("b"), std::int64_t{1}}, {{"position", std::int64_t{9}}},
       {std::string("b"), std::int64_t{9}}, "value", "INSERT INTO setting (scope, position) VALUES ('b', 0), ('b', 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    path_ = dir_.path(std::string(c.name) + ".db");
    records_test::run_script(path_, c.mapper.registry().metadata().create_statements().front());
    records_test::run_script(path_, c.rows);
    const std::string table = c.mapper.tables().front()->name();
    auto s = session();
    const auto r = s->get(c.mapper, c.from);
    ASSERT_NE(r, nullptr);
    for (const auto& [key, v] : c.change) r->set(key, v);
    s->commit();
    log_.clear();
    EXPECT_EQ(s->get(c.mapper, c.to), r);
    EXPECT_TRUE(log_.empty());
    // The old key is in neither the map nor the table, so the answer is null and not the moved
    // record.
    EXPECT_EQ(s->get(c.mapper, c.from), nullptr);
    r->set(c.value_column, std::string("later"));
    s->commit();  // the UPDATE names the new key and matches its row
    {
      sqlite::Connection db(path_, sqlite::OpenMode::read_only);
      // The rows were inserted without a value, so the condition leaves just the one the UPDATE
      // reached.
      EXPECT_EQ(db.query_column("SELECT " + c.value_column + " FROM " + table + " WHERE " + c.value_column + " IS NOT NULL"),
                (std::vector<std::optional<std::string>>{"later"}));
    }
    s->delete_(r);
    s->commit();
    // The second row of the table was never touched and must be the one left.
    EXPECT_EQ(count(table), 1);
    EXPECT_EQ(s->get(c.mapper, c.to), nullptr);
  }
}

// Adds a table with the rows 1 and 2 to the session fixture. The base `SetUp` has to run first,
// since it makes the hooks that the sessions use.
class KeyedRows : public RecordSession {
 protected:
  void SetUp() override {
    RecordSession::SetUp();
    path_ = dir_.path("keyed.db");
    records_test::run_script(path_, keyed().registry().metadata().create_statements().front());
    records_test::run_script(path_, "INSERT INTO t (id, v) VALUES (1, 'a'), (2, 'b')");
  }
  // Committed keys as text, in numeric order, read over a separate connection.
  std::vector<std::optional<std::string>> ids() const {
    return sqlite::Connection(path_, sqlite::OpenMode::read_only).query_column("SELECT id FROM t ORDER BY id");
  }
  static Datum id(std::int64_t v) { return v; }
};

// A rollback takes a moved record back under its old key, with its old
// value: of the whole transaction, of a savepoint, and of a transaction whose
// savepoint had committed the move.
TEST_F(KeyedRows, ARolledBackKeyChangeGoesBackUnderItsOldKey) {
  auto s = session();
  const auto r = s->get(keyed(), id(2));
  r->set("id", id(7));
  s->flush();
  EXPECT_EQ(s->get(keyed(), id(7)), r);
  // Undoes a move that was flushed but not committed; the map has to follow the database back to
  // key 2.
  s->rollback();
  log_.clear();
  EXPECT_EQ(s->get(keyed(), id(2)), r);
  // Both the move and the way back happen in the map; the lookup under the old key needs no
  // SELECT.
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(std::get<std::int64_t>(r->get("id")), 2);
  EXPECT_EQ(s->get(keyed(), id(7)), nullptr);

  Transaction& inner = s->begin_nested();
  r->set("id", id(8));
  // Flushes the change to 8 and releases the savepoint, so from here the outer transaction has to
  // remember the move in order to undo it.
  inner.commit();
  EXPECT_EQ(s->get(keyed(), id(8)), r);
  s->rollback();
  EXPECT_EQ(s->get(keyed(), id(2)), r);
  EXPECT_EQ(std::get<std::int64_t>(r->get("id")), 2);

  Transaction& undone = s->begin_nested();
  r->set("id", id(9));
  s->flush();
  // Ends the savepoint only. The outer transaction stays open, and the change of `v` below must
  // reach the row under key 2.
  undone.rollback();
  EXPECT_EQ(s->get(keyed(), id(2)), r);
  EXPECT_EQ(s->get(keyed(), id(9)), nullptr);
  r->set("v", std::string("kept"));
  s->commit();
  EXPECT_EQ(ids(), (std::vector<std::optional<std::string>>{"1", "2"}));
  EXPECT_EQ(text(r->get("v")), "kept");
}

// A key that another held record keeps is the database's IntegrityError,
// also where the row is gone from the file but its record is still held;
// nothing moves, and the rollback leaves both records where they were. A key
// that its holder leaves in the same flush is free.
TEST_F(KeyedRows, AKeyAnotherHeldRecordHasIsRefusedAndNothingMoves) {
  auto s = session();
  const auto one = s->get(keyed(), id(1));
  const auto two = s->get(keyed(), id(2));
  // In the first round SQLite itself refuses the key. In the second, row 1 is gone and SQLite
  // would accept it, but `one` still holds the key in the session, so the same error has to come
  // all the same.
  for (const bool row_gone : {false, true}) {
    SCOPED_TRACE(row_gone);
    if (row_gone) records_test::run_script(path_, "DELETE FROM t WHERE id = 1");
    two->set("id", id(1));
    try {
      s->commit();
      ADD_FAILURE() << "the commit went through";
    } catch (const sqlite::SqliteError& e) {
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      EXPECT_EQ(e.message(), "UNIQUE constraint failed: t.id");
    }
    s->rollback();
    // The refused record is back under 2 and `one` was never displaced, even when its row no
    // longer exists.
    EXPECT_EQ(s->get(keyed(), id(1)), one);
    EXPECT_EQ(s->get(keyed(), id(2)), two);
    EXPECT_EQ(std::get<std::int64_t>(two->get("id")), 2);
  }
  EXPECT_EQ(ids(), (std::vector<std::optional<std::string>>{"2"}));
  // Puts the row back, since the UPDATE for `one` must match a row to succeed.
  records_test::run_script(path_, "INSERT INTO t (id, v) VALUES (1, 'a')");
  // Moves 1 to 3 and 2 to 1 in one flush. Key 1 becomes free only once `one` has left it, so the
  // order of the two moves matters.
  one->set("id", id(3));
  two->set("id", id(1));
  s->commit();
  EXPECT_EQ(s->get(keyed(), id(3)), one);
  EXPECT_EQ(s->get(keyed(), id(1)), two);
  EXPECT_EQ(s->get(keyed(), id(2)), nullptr);
  EXPECT_EQ(ids(), (std::vector<std::optional<std::string>>{"1", "3"}));
}

// The layer's texts as SQLAlchemy 2 and Python word them: a key of the wrong
// length, a name an instance does not have (the class's own lookup keeps its
// words), and a record that another session holds, with both sessions'
// numbers.
TEST_F(KeyedRows, RefusalsNameWhatTheyRefuse) {
  auto s = session();
  auto other = session();
  const auto r = s->get(keyed(), id(1));
  ASSERT_NE(r, nullptr);
  struct Case {
    std::function<void()> run;
    std::string message;
  };
  // The functions capture the sessions and the record by reference, so they run only while those
  // are in scope. This database has no `setting` table: the wrong key length must be noticed
  // before a statement is sent.
  const std::vector<Case> cases = {
      {[&] { s->get(keyed(), std::vector<Datum>{id(1), id(2)}); },
       "Incorrect number of values in identifier to formulate primary key for session.get(); primary key columns are "
       "'t.id'"},
      {[&] { s->get(setting(), std::vector<Datum>{std::string("a")}); },
       "Incorrect number of values in identifier to formulate primary key for session.get(); primary key columns are "
       "'setting.scope','setting.position'"},
      {[&] { r->get("nope"); }, "'T' object has no attribute 'nope'"},
      {[&] { r->set("nope", id(1)); }, "'T' object has no attribute 'nope'"},
      {[&] { r->peek("nope"); }, "'T' object has no attribute 'nope'"},
      {[&] { keyed().attribute("nope"); }, "type object 'T' has no attribute 'nope'"},
      {[&] { other->add(r); },
       "Object '" + r->instance_str() + "' is already attached to session '" + std::to_string(s->hash_key()) +
           "' (this is '" + std::to_string(other->hash_key()) + "')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      c.run();
      ADD_FAILURE() << "nothing raised";
    } catch (const core::utils::Error& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
  // Session numbers rise in the order of creation, so the two in the message can be told apart.
  EXPECT_LT(s->hash_key(), other->hash_key());
}
