// The record mixins on a real SQLite file: generated keys and change times
// with their stored text, soft deletion (aware times stored as UTC), joined
// children, the dictionary of a record without loading anything, and the
// printable forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "core/utils/errors.hpp"
#include "support/scratch_dir.hpp"
#include "support/shared_records.hpp"
#include "vxl_shared/core/tools/canonical_json_hash.hpp"

namespace {

namespace rec = core::database::records;
namespace dt = core::utils::datetime;
namespace uu = core::utils::uuid;
namespace value = core::utils::value;
namespace sqlite = core::database::sqlite;
using shared_records::Keyed;
using shared_records::make;
using shared_records::mapper;

// Tests of record mixins that write through one session and then check the result either in memory
// or through a second, read-only connection that bypasses the record layer. The fixture creates a
// new database file for each test, and its sessions share one hook set that appends the executed
// SQL to a log, so a test can prove that a call ran no statement. Times come from a helper fixed
// to October 2025 whose offset is in seconds: 0 means UTC, 7200 means +02:00 and nullopt a naive
// time. Keys and change times exist only after a commit unless a test sets them, so most tests
// commit before reading them.
dt::DateTime at(int h, int m, std::optional<std::int32_t> offset = 0, int day = 15) {
  return dt::make_datetime(dt::make_date(2025, 10, day), dt::make_time(h, m, 0, 0, offset));
}

class MixinsOnFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path("catalog.db");
    shared_records::create_file(path_);
    hooks_ = std::make_shared<rec::ExecuteHooks>();
    // The hook captures this, so a session must not outlive the fixture. The tests keep theirs as
    // locals, which are destroyed first.
    hooks_->before_execute.push_back([this](const std::string& sql, const std::vector<rec::SqlValue>&) { log_.push_back(sql); });
  }
  // Each call opens its own connection and starts with no loaded records, but the log is shared.
  // Statements from earlier sessions stay in it, which is why tests compare its size before and
  // after a call.
  std::unique_ptr<rec::Session> session() { return std::make_unique<rec::Session>(shared_records::connect(path_), hooks_); }
  // A column of one row as SQLite holds it.
  std::optional<std::string> raw_text(const std::string& sql, const uu::Uuid& uid) const {
    // A separate connection sees committed data only, so call this after commit.
    sqlite::Connection c(path_, sqlite::OpenMode::read_only);
    auto st = c.prepare(sql);
    // The key column holds the 16 raw bytes of the uid. Binding its text form would match no row.
    st.bind_blob(1, std::string(reinterpret_cast<const char*>(uid.bytes.data()), 16));
    if (!st.step()) return std::nullopt;
    return st.column_text(0);
  }
  static std::shared_ptr<Keyed> manufacturer(const std::string& name) {
    // The name also fills normalized_name, which is unique in the table, so two manufacturers in
    // one test need different names.
    return make("Manufacturer", {{"name", name}, {"normalized_name", name}});
  }
  // Throws std::bad_variant_access while the uid is still None, so use it after the insert or on a
  // record that was given a uid.
  static uu::Uuid uid_of(const std::shared_ptr<Keyed>& r) { return std::get<uu::Uuid>(r->get("uid")); }

  test_support::ScratchDir dir_;
  std::string path_;
  std::shared_ptr<rec::ExecuteHooks> hooks_;
  std::vector<std::string> log_;
};

TEST_F(MixinsOnFile, KeysAndChangeTimesComeWithTheInsert) {
  auto s = session();
  auto a = manufacturer("a");
  auto b = manufacturer("b");
  // This is a version 4 uuid, so it cannot be mistaken for a generated key, which is version 7. It
  // must come through the insert unchanged.
  const uu::Uuid given = uu::parse("9f0c4b5e-2d3a-4f1b-9c8d-7e6f5a4b3c2d");
  auto c = make("Manufacturer", {{"name", std::string("c")}, {"normalized_name", std::string("c")}, {"uid", given}});
  // Nothing before the insert.
  EXPECT_TRUE(rec::is_none(a->get("uid")));
  EXPECT_TRUE(rec::is_none(a->get("updated_at")));
  EXPECT_FALSE(a->is_deleted());
  // With no updated_at there is nothing to compare, and the call throws instead of answering
  // false.
  EXPECT_THROW(a->is_older(at(12, 0)), core::utils::TypeError);
  for (const auto& r : {a, b, c}) s->add(r);
  s->commit();
  EXPECT_EQ(uu::version(uid_of(a)), 7);
  EXPECT_NE(uid_of(a), uid_of(b));
  EXPECT_EQ(uid_of(c), given);
  const dt::DateTime updated = std::get<dt::DateTime>(a->get("updated_at"));
  EXPECT_EQ(updated.time.utc_offset_seconds, 0);
  // Stored as the UTC clock text, no zone.
  const auto text = raw_text("SELECT updated_at FROM manufacturer WHERE uid = ?", uid_of(a));
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, rec::datetime_text(updated));
  // Ten characters of date, a space at index 10 and fifteen of time with six fractional digits
  // make 26. The fixed width keeps text order equal to time order.
  EXPECT_EQ(text->size(), 26u);
  EXPECT_EQ((*text)[10], ' ');
  EXPECT_FALSE(a->is_older());
  // Equal times do not count as older; the comparison is strict.
  EXPECT_FALSE(a->is_older(updated));

  // An update stamps the time again, unless it sets it itself.
  a->set("name", std::string("a2"));
  c->set("name", std::string("c2"));
  // A time set by hand wins over the automatic stamp. Being naive, it is stored as its own clock
  // text with no shift, so 08:30 stays 08:30.
  c->set("updated_at", at(8, 30, std::nullopt));
  s->commit();
  // A result of 1 means the first time is later, so the second commit has to stamp a strictly
  // greater time than the first.
  EXPECT_EQ(dt::compare(std::get<dt::DateTime>(a->get("updated_at")), updated), 1);
  EXPECT_EQ(*raw_text("SELECT updated_at FROM manufacturer WHERE uid = ?", uid_of(c)), "2025-10-15 08:30:00.000000");
  // b was not updated.
  EXPECT_EQ(*raw_text("SELECT updated_at FROM manufacturer WHERE uid = ?", uid_of(b)),
            rec::datetime_text(std::get<dt::DateTime>(b->get("updated_at"))));
}

TEST_F(MixinsOnFile, SoftDeleteStoresAnAwareTimeAsItsUtcInstant) {
  uu::Uuid uid;
  {
    // The inner scope ends this session, so the later read has to build the record from the file
    // and cannot return the instance still holding +02:00.
    auto s = session();
    auto m = manufacturer("m");
    s->add(m);
    s->commit();
    uid = uid_of(m);
    // 12:00 at +02:00 is the instant 10:00 UTC, the value expected in the file below.
    const dt::DateTime noon_plus_two = at(12, 0, 7200);
    m->soft_delete(noon_plus_two);
    // In memory both hold the time as given.
    for (const char* key : {"deleted_at", "updated_at"})
      EXPECT_EQ(dt::isoformat(std::get<dt::DateTime>(m->get(key))), "2025-10-15T12:00:00+02:00") << key;
    EXPECT_TRUE(m->is_deleted());
    s->commit();
  }
  // The shift to UTC happens when the value is written: 12:00 less two hours gives 10:00, and the
  // zone is dropped from the text.
  EXPECT_EQ(*raw_text("SELECT deleted_at FROM manufacturer WHERE uid = ?", uid), "2025-10-15 10:00:00.000000");
  EXPECT_EQ(*raw_text("SELECT updated_at FROM manufacturer WHERE uid = ?", uid), "2025-10-15 10:00:00.000000");
  auto s = session();
  auto back = std::static_pointer_cast<Keyed>(s->get(mapper("Manufacturer"), uid));
  const auto& read = std::get<dt::DateTime>(back->get("deleted_at"));
  // The stored text has no zone, so the value comes back naive even though it was written from an
  // aware time.
  EXPECT_FALSE(read.time.utc_offset_seconds);
  // A naive time read back counts as UTC against aware times.
  EXPECT_TRUE(back->is_older(at(10, 0, 0, 16)));
  // The record's updated_at is 10:00 read as UTC. 12:30 at +02:00 is 10:30 UTC, which is later, so
  // the record is older.
  EXPECT_TRUE(back->is_older(at(12, 30, 7200)));
  // 12:00 at +02:00 is exactly 10:00 UTC, and equal is not older.
  EXPECT_FALSE(back->is_older(at(12, 0, 7200)));
  // 11:00 at +03:00 is 08:00 UTC, before the record's time, although its clock reading is larger.
  EXPECT_FALSE(back->is_older(at(11, 0, 3600 * 3)));
  EXPECT_FALSE(back->is_older(at(9, 0, std::nullopt)));

  // The class-level condition finds the live rows only.
  s->add(manufacturer("live"));
  s->commit();
  const auto& m = mapper("Manufacturer");
  // The soft-deleted row is still in the table, so a result of one row shows that the null
  // condition on deleted_at does the filtering.
  auto live = s->scalars(rec::Select::records(m).where(shared_records::Base::deleted_at_column(m).is_null()));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_EQ(std::get<std::string>(live[0]->get("name")), "live");

  back->restore();
  EXPECT_FALSE(back->is_deleted());
  EXPECT_TRUE(rec::is_none(back->get("deleted_at")));
  // Restoring counts as a change: updated_at is replaced by a new aware UTC time instead of the
  // naive one read from the file.
  EXPECT_EQ(std::get<dt::DateTime>(back->get("updated_at")).time.utc_offset_seconds, 0);
  s->commit();
  // A NULL column may be reported as nullopt or as empty text, and the check accepts both.
  EXPECT_FALSE(raw_text("SELECT deleted_at FROM manufacturer WHERE uid = ?", uid).has_value() &&
               raw_text("SELECT deleted_at FROM manufacturer WHERE uid = ?", uid)->size() > 0);
}

TEST_F(MixinsOnFile, SoftDeleteStampsAgainAndWithoutUpdatedAtChangesOnlyDeletedAt) {
  auto m = manufacturer("m");
  // Without an argument the current UTC time is used. No session is needed, since the call only
  // sets attributes.
  m->soft_delete();
  const auto first = std::get<dt::DateTime>(m->get("deleted_at"));
  EXPECT_EQ(first.time.utc_offset_seconds, 0);
  // A second call overwrites the first, even with an earlier time, and updated_at follows
  // deleted_at.
  m->soft_delete(at(1, 0, std::nullopt, 1));  // before the first one, naive
  EXPECT_EQ(dt::isoformat(std::get<dt::DateTime>(m->get("deleted_at"))), "2025-10-01T01:00:00");
  EXPECT_EQ(dt::isoformat(std::get<dt::DateTime>(m->get("updated_at"))), "2025-10-01T01:00:00");

  auto note = make<shared_records::Note>("Note", {{"id", std::int64_t{1}}, {"body", std::string("x")}});
  // Note maps no updated_at, so the call has to leave that attribute alone instead of failing on
  // it.
  note->soft_delete(at(12, 0));
  EXPECT_TRUE(note->is_deleted());
  EXPECT_EQ(note->mapper().find_attribute("updated_at"), nullptr);
  auto s = session();
  s->add(note);
  s->commit();
  EXPECT_EQ(note->repr(), "<Note id=1>");
}

TEST_F(MixinsOnFile, AJoinedChildUsesItsParentsColumns) {
  auto s = session();
  auto mfr = manufacturer("m");
  auto mdl = make("Model", {{"component_type", std::string("fletching")}, {"model", std::string("x")},
                            {"normalized_model", std::string("x")}});
  mdl->set_one("manufacturer", mfr);
  auto spec = make("FletchSpec", {{"weight_gr", 5.5}});
  spec->set_one("model", mdl);
  // Adding the manufacturer is enough: the model and the spec reach the session through the
  // relationships set above, and both get keys at the commit.
  s->add(mfr);
  s->commit();
  spec->soft_delete(at(12, 0, 7200));
  s->commit();
  // The mixin columns of a joined child live in the parent table, so both times are read from
  // spec_base.
  EXPECT_EQ(*raw_text("SELECT deleted_at FROM spec_base WHERE uid = ?", uid_of(spec)), "2025-10-15 10:00:00.000000");
  EXPECT_EQ(*raw_text("SELECT updated_at FROM spec_base WHERE uid = ?", uid_of(spec)), "2025-10-15 10:00:00.000000");
  const std::string text = uu::repr(uid_of(spec));
  EXPECT_EQ(spec->repr(), "<FletchSpec uid=" + text + ">");
  // Loaded through the parent, the record is of its own kind.
  auto fresh = session();
  // A new session is used so that the kind of the record is decided from the rows, not from an
  // instance already in memory.
  auto loaded = fresh->scalars(rec::Select::records(mapper("SpecBase")));
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(value::repr(value::Value(std::static_pointer_cast<const value::Object>(loaded[0]))),
            "<FletchSpec uid=" + text + ">");
}

TEST_F(MixinsOnFile, AsDictLoadsNothing) {
  uu::Uuid mfr_uid;
  {
    auto s = session();
    auto mfr = manufacturer("Easton");
    auto mdl = make("Model", {{"component_type", std::string("shaft")}, {"model", std::string("X10")},
                              {"normalized_model", std::string("x10")}});
    mdl->set_one("manufacturer", mfr);
    s->add(mfr);
    s->commit();
    mfr_uid = uid_of(mfr);
  }
  auto s = session();
  auto mfr = std::static_pointer_cast<Keyed>(s->get(mapper("Manufacturer"), mfr_uid));
  const std::size_t before = log_.size();
  const value::Dict all = mfr->as_dict({.include_relationships = true});
  // Asking for relationships must not trigger their loading. One that is not loaded is left out of
  // the dictionary, hence no catalog_items among the keys below.
  EXPECT_EQ(log_.size(), before) << log_.back();
  std::vector<std::string> keys;
  for (const auto& [k, v] : all) keys.push_back(k.as_text());
  EXPECT_EQ(keys, (std::vector<std::string>{"name", "normalized_name", "deleted_at", "updated_at", "uid"}));
  EXPECT_EQ(all.find("uid")->kind(), value::Kind::uuid);
  EXPECT_TRUE(all.find("deleted_at")->is_none());
  EXPECT_EQ(mfr->as_dict().size(), 5u);
  // An empty include list selects nothing; it is not the same as giving no list, which selects all
  // five columns.
  EXPECT_TRUE(mfr->as_dict({.include = std::vector<std::string>{}}).empty());
  // Unknown names are ignored and exclude wins over include: of name, uid and nothing, just name
  // remains.
  EXPECT_EQ(mfr->as_dict({.include = std::vector<std::string>{"name", "uid", "nothing"},
                          .exclude = std::vector<std::string>{"uid"}})
                .size(),
            1u);

  // Loaded now: a to-many as loaded; a model's to-one as its record.
  const auto& items = mfr->get_many("catalog_items");
  ASSERT_EQ(items.size(), 1u);
  const value::Dict with = mfr->as_dict({.include_relationships = true});
  ASSERT_TRUE(with.find("catalog_items"));
  ASSERT_EQ(with.find("catalog_items")->as_sequence().size(), 1u);
  // The include list filters relationships too, so the loaded catalog_items is dropped.
  EXPECT_EQ(mfr->as_dict({.include = std::vector<std::string>{"name"}, .include_relationships = true}).size(), 1u);
  auto model = std::static_pointer_cast<Keyed>(items[0]);
  const std::size_t at_model = log_.size();
  const value::Dict model_dict = model->as_dict({.include_relationships = true});
  // The model's manufacturer is already in this session, so it is found without a statement
  // although nobody read it through the model.
  EXPECT_EQ(log_.size(), at_model);
  EXPECT_FALSE(model_dict.find("variants"));  // never loaded
  const value::Value* related = model_dict.find("manufacturer");
  ASSERT_TRUE(related);
  // The entry is the session's own record, neither a copy nor a nested dictionary.
  EXPECT_EQ(&related->as_object(), static_cast<const value::Object*>(mfr.get()));
  EXPECT_EQ(value::repr(*model_dict.find("component_type")), "<ComponentType.SHAFT: 'shaft'>");
  // Since a related record stays an object, a dictionary with relationships cannot go straight to
  // JSON. The refusal names the mapped class.
  try {
    (void)vxl_shared::core::tools::to_jsonable(*related);
    ADD_FAILURE();
  } catch (const core::utils::TypeError& e) {
    EXPECT_EQ(e.message(), "Object of type Manufacturer is not JSON serializable");
  }
  // A loaded to-one without a record is an entry with None.
  auto orphan = make("Model", {{"component_type", std::string("nock")}});
  // Setting a to-one to null makes it loaded and empty, so its key is present with None. A
  // relationship that was not loaded has no key at all.
  orphan->set_one("manufacturer", nullptr);
  EXPECT_TRUE(orphan->as_dict({.include_relationships = true}).find("manufacturer")->is_none());
}

// Uses the mixins without being mapped: the printable form falls back to the bare class name,
// while the dictionary needs a mapping and throws.
class Plain : public vxl_shared::core::database::ReprMixin, public vxl_shared::core::database::AsDictMixin {};

TEST_F(MixinsOnFile, PrintableForms) {
  auto m = manufacturer("m");
  EXPECT_EQ(m->repr(), "<Manufacturer uid=None>");
  auto s = session();
  s->add(m);
  s->commit();
  EXPECT_EQ(m->repr(), "<Manufacturer uid=" + uu::repr(uid_of(m)) + ">");
  // Searching backwards from position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(m->repr().rfind("<Manufacturer uid=UUID('", 0), 0u);
  const uu::Uuid local = uu::parse("0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b");
  // With a key of two columns both are printed in order, and the enumeration column appears as its
  // member, not as plain text.
  auto link = make<shared_records::Base>("CommunityLink", {{"entity_type", std::string("model")}, {"local_uid", local}});
  EXPECT_EQ(link->repr(),
            "<CommunityLink entity_type=<CatalogEntityType.model: 'model'> local_uid=UUID('0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b')>");
  Plain plain;
  EXPECT_EQ(plain.repr(), "<Plain>");
  EXPECT_THROW(plain.as_dict(), rec::NoInspectionAvailable);
  // A detached record whose key must be loaded again refuses.
  s->expire(m);
  s->expunge(m);
  EXPECT_THROW((void)m->repr(), rec::DetachedInstanceError);
}

}  // namespace
