/*
 * Runs the write service over a real SQLite file: create, update, soft and hard delete,
 * get_or_create and upsert_portable, with their refusals on a read-only session. Tests build a
 * Writer on a session, over a file seeded with two makers and one memo. Changes go through that
 * session, and scalar() then commits it and reads through a second connection, so the value
 * compared has reached the file. Raw sql() calls also use a connection of their own, so they
 * belong at points where the session holds no open write transaction.
 */
#include "core/database/data_services/write_data_svc_base.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/utils/errors.hpp"
#include "svc_fixture.hpp"

namespace wr = core::database::data_services::write_data_svc_base;
namespace dx = core::database::data_services::db_exceptions;
using namespace svc_test;

namespace {

// Fixes the service name and defaults the options, so that a test can build the service from a
// session alone.
class Writer : public wr::WriteDataSvcBase {
 public:
  explicit Writer(rec::Session& s, const Options& o = {}) : WriteDataSvcBase(s, "Writer", o) {}
};

// Runs the callable and returns the message of the E it throws. When nothing is thrown, the text
// returned matches no expected message, so the comparison fails. An exception of another type
// passes through and fails the test.
template <class E>
std::string message_of(const std::function<void()>& run) {
  try {
    run();
  } catch (const E& e) {
    return e.message();
  }
  return "(nothing raised)";
}

class WriteSvc : public SvcFile {
 protected:
  // The base SetUp creates the tables, so it must run before the inserts. Maker 1 goes in before
  // the memo that names it.
  void SetUp() override {
    SvcFile::SetUp();
    sql("INSERT INTO maker (id, code, name, score) VALUES (1, 'a', 'Acme', 1.0), (2, 'b', 'Bolt', 2.5)");
    sql("INSERT INTO memo (id, maker_id, body) VALUES (1, 1, 'x')");
  }
  // Goes through scalar(), so taking a count also commits session_ when it has an open
  // transaction.
  std::string count(const char* table) { return scalar(std::string("SELECT count(*) FROM ") + table); }
};

}  // namespace

TEST_F(WriteSvc, CreateTakesAnyFieldNameAndFlushes) {
  // A record class with columns named like the leading arguments.
  Writer svc(*session_);
  auto r = svc.create(M("Memo"), value::Dict{{"id", 5}, {"body", "hello"}, {"maker_id", 2}});
  EXPECT_EQ(count("memo"), "2");
  EXPECT_EQ(r->status(), rec::RecordStatus::persistent);
  EXPECT_THROW(svc.create(M("Memo"), value::Dict{{"model", 1}}), core::utils::TypeError);
}

TEST_F(WriteSvc, ReadOnlyRefusalsComeFirstAndAddNothing) {
  auto ro = read_only_session();
  Writer svc(*ro);
  const auto& maker = M("Maker");
  EXPECT_EQ(message_of<dx::ReadOnlyViolation>([&] { svc.create(maker, value::Dict{{"id", 9}}); }),
            "Create attempted on read-only session.");
  // Maker 99 does not exist, yet the answer is the read-only refusal and not a missing row: the
  // session is checked before the lookup.
  EXPECT_EQ(message_of<dx::ReadOnlyViolation>([&] { svc.update_by_pk(maker, 99, value::Dict{{"name", "x"}}); }),
            "Update attempted on read-only session.");
  auto one = svc.get(maker, 1);
  EXPECT_EQ(message_of<dx::ReadOnlyViolation>([&] { svc.update(one, value::Dict{{"name", "x"}}); }),
            "Update attempted on read-only session.");
  EXPECT_EQ(message_of<dx::ReadOnlyViolation>([&] { svc.delete_(one); }), "Delete attempted on read-only session.");
  // _apply_soft_delete and upsert_portable refuse with ValidationError, where create, update and
  // delete_ above raise ReadOnlyViolation. A caller that catches only one of the two types misses
  // the other.
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc._apply_soft_delete(one); }),
            "Attempted to soft delete in read-only mode");
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.upsert_portable(maker, {.values = value::Dict{{"code", "a"}}}); }),
            "Attempted to upsert in read-only mode");
  // get_or_create finds as usual and refuses only a creation.
  EXPECT_FALSE(svc.get_or_create(maker, {.where = value::Dict{{"code", "a"}}}).second);
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.get_or_create(maker, {.where = value::Dict{{"code", "new"}}}); }),
            "Attempted to create in get_or_create in read-only mode");
  // Clearing the map detaches the record loaded above, so its session becomes null.
  svc.clear_identity_map();
  EXPECT_EQ(one->session(), nullptr);
  // Counts through session_ and a fresh connection, not the read-only session; the two seeded
  // makers show that no refused call left a row.
  EXPECT_EQ(count("maker"), "2");
}

TEST_F(WriteSvc, UpdateMergesADetachedRecord) {
  Writer svc(*session_);
  auto detached = rec::Record::make(M("Maker"), {{"id", std::int64_t{1}}, {"code", std::string("a")},
                                                 {"name", std::string("Acme")}, {"score", 1.0}});
  // The detached record is only the source of a merge. The session's own instance takes the
  // changes and is returned with the old values of the columns named in the dict, while the
  // argument keeps the name Acme.
  auto [mine, before] = svc.update(detached, value::Dict{{"name", "Apex"}, {"score", 3}});
  EXPECT_NE(mine, detached);
  EXPECT_EQ(std::get<std::string>(*detached->peek("name")), "Acme");
  EXPECT_EQ(value::repr(value::Value::dict(before)), "{'name': 'Acme', 'score': 1.0}");
  EXPECT_EQ(scalar("SELECT name || ':' || score FROM maker WHERE id = 1"), "Apex:3.0");
  // No changes: a flush and every column in before.
  auto [same, all] = svc.update(mine, value::Dict{});
  EXPECT_EQ(same, mine);
  // score prints as 3 and not 3.0 because the instance still holds the integer assigned to it,
  // although the file gave back 3.0 above.
  EXPECT_EQ(value::repr(value::Value::dict(all)),
            "{'id': 1, 'code': 'a', 'name': 'Apex', 'score': 3, 'deleted_at': None}");
  // A name that is no attribute assigns nothing.
  EXPECT_THROW(svc.update(mine, value::Dict{{"name", "Zed"}, {"nope", 1}}), core::utils::AttributeError);
  // name stands before nope in the dict and still keeps its old value, so a valid name is not
  // applied ahead of a bad one.
  EXPECT_EQ(std::get<std::string>(mine->get("name")), "Apex");
  // A key without a row becomes a pending instance, inserted by the flush.
  auto fresh = rec::Record::make(M("Maker"), {{"id", std::int64_t{7}}, {"code", std::string("n")}});
  svc.update(fresh, value::Dict{{"name", "New"}});
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE id = 7"), "New");
  // An empty dict does not excuse a missing row: the key is looked up even when there is nothing
  // to assign.
  EXPECT_EQ(message_of<dx::NotFoundError>([&] { svc.update_by_pk(M("Maker"), 42, value::Dict{}); }), "Maker(42) not found");
}

TEST_F(WriteSvc, SoftHardAndColumnlessDeletes) {
  Writer svc(*session_);
  // Without a second argument delete_ only stamps deleted_at, and the row stays in the table.
  svc.delete_(svc.get(M("Maker"), 1));
  const std::string stamp = scalar("SELECT deleted_at FROM maker WHERE id = 1");
  EXPECT_EQ(stamp.size(), 26u) << stamp;  // "YYYY-MM-DD HH:MM:SS.ffffff", UTC
  // list leaves out stamped makers unless its third argument is true, so the same two rows give 1
  // here and 2 on the next line.
  EXPECT_EQ(svc.list(M("Maker")).size(), 1u);
  EXPECT_EQ(svc.list(M("Maker"), std::nullopt, true).size(), 2u);
  // get does not filter as list does: it still returns the stamped maker, whose record has stayed
  // persistent.
  EXPECT_EQ(svc.get(M("Maker"), 1)->status(), rec::RecordStatus::persistent);
  // A class without the column: refused after the merge, nothing deleted.
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.delete_(svc.get(M("Memo"), 1)); }),
            "Memo has no column 'deleted_at' for soft delete");
  EXPECT_EQ(count("memo"), "1");
  // true asks for a hard delete, which does not need the deleted_at column that Memo lacks.
  svc.delete_(svc.get(M("Memo"), 1), true);
  EXPECT_EQ(count("memo"), "0");
  svc.delete_(svc.get(M("Maker"), 2), true);
  // The one row left is maker 1: this raw count pays no regard to deleted_at, and only maker 2 was
  // removed.
  EXPECT_EQ(count("maker"), "1");
  // No column configured: deletes for good.
  Writer plain(*session_, {.soft_delete_column = std::nullopt});
  plain.delete_(plain.get(M("Maker"), 1));
  EXPECT_EQ(count("maker"), "0");
  // The record here has no values and no session, and the missing option is still what gets
  // reported.
  EXPECT_EQ(message_of<dx::ValidationError>([&] { plain._apply_soft_delete(rec::Record::make(M("Maker"))); }),
            "Soft delete column not configured");
}

TEST_F(WriteSvc, GetOrCreate) {
  Writer svc(*session_);
  const auto& maker = M("Maker");
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.get_or_create(maker); }), "values required when 'where' is None");
  // An empty values dict counts as no values and gets the same message as a missing one.
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.get_or_create(maker, {.values = value::Dict{}}); }),
            "values required when 'where' is None");
  // Inferred key (code is unique); a found record is not changed.
  auto [found, created] = svc.get_or_create(maker, {.values = value::Dict{{"code", "a"}, {"name", "Other"}}});
  EXPECT_FALSE(created);
  EXPECT_EQ(std::get<std::string>(found->get("name")), "Acme");
  // No maker has code z, so the same inferred key now leads to an insert that carries both values.
  auto [made, was_made] = svc.get_or_create(maker, {.values = value::Dict{{"code", "z"}, {"name", "Zed"}}});
  EXPECT_TRUE(was_made);
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE code = 'z'"), "Zed");
  // values win over where on a shared name; where alone is enough.
  svc.get_or_create(maker, {.where = value::Dict{{"code", "w"}}, .values = value::Dict{{"code", "v"}, {"name", "V"}}});
  // where asked for code w and values gave code v. Neither exists, so one record is made, and it
  // is stored under v.
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE code = 'v'"), "V");
  svc.get_or_create(maker, {.where = value::Dict{{"code", "only"}}});
  EXPECT_EQ(scalar("SELECT count(*) FROM maker WHERE code = 'only'"), "1");
  // A soft-deleted record is found and left deleted.
  sql("UPDATE maker SET deleted_at = '2024-01-01 00:00:00.000000' WHERE code = 'a'");
  // Drops the instances the session holds. Otherwise the lookup could return maker 1 as loaded
  // earlier, without the deleted_at that another connection has just written.
  session_->expunge_all();
  auto [gone, again] = svc.get_or_create(maker, {.where = value::Dict{{"code", "a"}}});
  EXPECT_FALSE(again);
  EXPECT_FALSE(rec::is_none(gone->get("deleted_at")));
}

TEST_F(WriteSvc, EmptyKeysNeverWidenTheLookup) {
  Writer svc(*session_);
  const auto& maker = M("Maker");
  // An empty dict would put no condition on the lookup, so an unrelated maker could be taken for
  // the match. It is refused instead.
  EXPECT_EQ(message_of<dx::ValidationError>([&] { svc.get_or_create(maker, {.where = value::Dict{}}); }),
            "'where' must not be empty");
  EXPECT_EQ(message_of<dx::ValidationError>([&] {
              svc.upsert_portable(maker, {.key = value::Dict{}, .values = value::Dict{{"name", "X"}}});
            }),
            "'key' must not be empty");
  // "" is a value to match, given or inferred: a new record, never record 1.
  auto [r, created] = svc.get_or_create(maker, {.where = value::Dict{{"code", ""}}, .values = value::Dict{{"id", 10}}});
  EXPECT_TRUE(created);
  // The key inferred here is code "", which finds the record just made: created is false and the
  // very same instance comes back.
  auto [u, before, made] = svc.upsert_portable(maker, {.values = value::Dict{{"code", ""}, {"name", "Blank"}}});
  EXPECT_FALSE(made);
  EXPECT_EQ(u, r);
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE id = 1"), "Acme");
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE id = 10"), "Blank");
  // list and first still skip "".
  EXPECT_EQ(svc.list(maker, value::Dict{{"code", ""}}).size(), 3u);
}

TEST_F(WriteSvc, UpsertPortable) {
  Writer svc(*session_);
  const auto& maker = M("Maker");
  auto [n, nb, nc] = svc.upsert_portable(maker, {.values = value::Dict{{"code", "q"}, {"name", "Q"}}});
  // No maker has code q, so one is created, and with no earlier state to report the before value
  // is empty.
  EXPECT_TRUE(nc);
  EXPECT_FALSE(nb.has_value());
  // Equal values (1 == 1.0): no before, created false.
  auto [e, eb, ec] = svc.upsert_portable(maker, {.key = value::Dict{{"code", "a"}},
                                                  .values = value::Dict{{"name", "Acme"}, {"score", 1}}});
  EXPECT_FALSE(ec);
  EXPECT_FALSE(eb.has_value());
  // One change; excluded columns are still copied; unknown names are ignored.
  auto [c, cb, cc] = svc.upsert_portable(maker, {.key = value::Dict{{"code", "a"}},
                                                  .values = value::Dict{{"name", "Apex"}, {"nothing", 1}},
                                                  .snapshot_exclude = std::vector<std::string>{"name", "deleted_at"}});
  // An ASSERT and not an EXPECT, because the next line reads through the optional.
  ASSERT_TRUE(cb.has_value());
  // Holds the state ahead of the change, less the excluded names. name is missing here even though
  // it is the column that changed.
  EXPECT_EQ(value::repr(value::Value::dict(*cb)), "{'id': 1, 'code': 'a', 'score': 1.0}");
  EXPECT_EQ(scalar("SELECT name FROM maker WHERE code = 'a'"), "Apex");
  // NaN always differs.
  svc.upsert_portable(maker, {.key = value::Dict{{"code", "b"}}, .values = value::Dict{{"score", std::nan("")}}});
  // Repeats the same upsert. NaN does not equal itself, so the second call counts as a change too
  // and returns a before value.
  auto [x, xb, xc] = svc.upsert_portable(maker, {.key = value::Dict{{"code", "b"}}, .values = value::Dict{{"score", std::nan("")}}});
  EXPECT_TRUE(xb.has_value());
}

// A key changed by name through the service moves its record: the new key
// finds it, the old one nothing, and later updates and deletes reach the row.
TEST_F(WriteSvc, AKeyChangedByNameMovesItsRecord) {
  Writer svc(*session_);
  const auto& maker = M("Maker");
  auto r = svc.get(maker, 2);
  // The record was loaded under key 2, and the flushed change of id must also move it to key 7 in
  // the session.
  svc.update(r, value::Dict{{"id", 7}});
  EXPECT_EQ(svc.get(maker, 7), r);
  EXPECT_THROW(svc.get(maker, 2), dx::NotFoundError);
  // Set on the record directly, not through the service, so the flush reaches the row only if it
  // addresses it by the new id 7.
  r->set("name", std::string("Brass"));
  svc.flush();
  auto [same, before] = svc.update_by_pk(maker, 7, value::Dict{{"score", 4}});
  EXPECT_EQ(same, r);
  // Both later changes are in the one row: the name set by hand and the score from update_by_pk,
  // where 4 reads back as 4.0.
  EXPECT_EQ(scalar("SELECT name || ':' || score FROM maker WHERE id = 7"), "Brass:4.0");
  // A hard delete that has to find the row under id 7 as well; Acme is the maker that remains.
  svc.delete_(r, true);
  EXPECT_EQ(count("maker"), "1");
}
