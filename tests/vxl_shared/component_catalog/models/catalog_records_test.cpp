// Catalog records on SQLite files made by the shipped baseline, foreign keys
// on: the declared schema against the baseline's text, one table of
// refusals with SQLite's texts and nothing stored after the rollback, the
// normalised names against Python's, the save marker and eager loading by
// statement count.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"
#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/component_catalog/models/catalog_metadata.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"

namespace {

namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
namespace uu = core::utils::uuid;
using vxl_shared::component_catalog::models::catalog_base::CatalogBase;
using vxl_shared::component_catalog::models::catalog_metadata::CatalogMetadata;
using vxl_shared::component_catalog::models::community_link::CommunityLink;
using vxl_shared::component_catalog::models::manufacturer::Manufacturer;
using vxl_shared::component_catalog::models::model::Model;
using vxl_shared::component_catalog::models::spec_base::SpecBase;
using vxl_shared::component_catalog::models::specs::fletch_spec::FletchSpec;
using vxl_shared::core::enums::ComponentType;

// The order counts: it is compared with the order of the declared metadata, and counts() lists its
// numbers in it. Returning a reference to one static vector also lets begin() and end() from two
// separate calls form a valid range.
const std::vector<std::string>& six_tables() {
  static const std::vector<std::string> t = {"catalog_metadata", "community_link", "manufacturer",
                                             "model",            "spec_base",      "fletch_spec"};
  return t;
}

std::shared_ptr<Manufacturer> maker(const std::string& name) { return Manufacturer::create({{"name", name}}); }
// The model is tied to its maker only through set_manufacturer. That link is enough to have it
// saved when the maker is added to a session, as SetUp does, so callers need not add the model
// themselves.
std::shared_ptr<Model> model_of(const std::shared_ptr<Manufacturer>& mfr, const std::string& name,
                                ComponentType kind = ComponentType::FLETCHING) {
  auto m = Model::create({{"model", name}, {"component_type", std::string(vxl_shared::core::enums::value(kind))}});
  m->set_manufacturer(mfr);
  return m;
}
// The weight is a Datum rather than a double so that a case can pass a null. The kind of the model
// is not checked here: a shaft model is accepted, and the refusal is left to the database.
std::shared_ptr<FletchSpec> fletch(const std::shared_ptr<Model>& mdl, rec::Datum weight) {
  auto f = FletchSpec::create({{"weight_gr", weight}});
  f->set_model(mdl);
  return f;
}

// Builds two files, one from the statements the record classes declare and one from the shipped
// script, and compares their schema rows. A column, constraint or index changed on one side alone
// makes the rows differ.
TEST(CatalogSchema, TheDeclaredTablesAreTheBaselinesText) {
  std::vector<std::string> names;
  for (const auto* t : CatalogBase::metadata().tables()) names.push_back(t->name());
  EXPECT_EQ(names, six_tables());

  test_support::ScratchDir dir;
  const auto declared = dir.path("declared.db");
  const auto baseline = dir.path("baseline.db");
  std::string script;
  // The statements are run as one script, so each needs its own terminator.
  for (const auto& sql : CatalogBase::metadata().create_statements()) script += sql + ";\n";
  records_test::run_script(declared, script);
  records_test::run_script(baseline, records_test::baseline_upgrade_sql());
  std::vector<records_test::MasterRow> expected;
  // The baseline may hold tables beyond these six. Filtering on tbl_name, not on the row's own
  // name, keeps the indexes of the six tables as well as the tables.
  for (const auto& row : records_test::master_rows(baseline))
    if (std::find(six_tables().begin(), six_tables().end(), row.tbl_name) != six_tables().end())
      expected.push_back(row);
  const auto got = records_test::master_rows(declared);
  EXPECT_EQ(got, expected);
  std::size_t autoindexes = 0;
  // SQLite stores no SQL text for the indexes it makes itself for UNIQUE and PRIMARY KEY, which
  // shows here as "<NULL>". The comparison adds 1 for each such row and 0 for the others.
  for (const auto& row : got) autoindexes += row.sql == "<NULL>";
  EXPECT_EQ(got.size(), 43u);  // six tables, 26 named indexes, 11 automatic ones
  EXPECT_EQ(autoindexes, 11u);
}

// The records of the fixture, as one session holds them.
struct World {
  // These pointers belong with the session passed to load; each refusal case loads a set of its
  // own.
  std::shared_ptr<Manufacturer> mfr;
  std::shared_ptr<Model> fletching, shaft;
  std::shared_ptr<FletchSpec> spec;
  std::shared_ptr<CatalogMetadata> marker;
  std::shared_ptr<CommunityLink> link;
};

// SetUp writes the records in a session that ends with it and keeps only their identifiers. Tests
// then load the rows into a session of their own, so they work on what the file holds and not on
// the objects that were first built.
class CatalogRecords : public catalog_test::CatalogFile {
 protected:
  // One manufacturer with a fletching model that has a 5.0 gr variant, and a
  // shaft model; one save marker and one model link.
  void SetUp() override {
    // Must come first: session() needs the engine that the base class makes.
    CatalogFile::SetUp();
    auto s = session();
    auto mfr = maker("Existing");
    auto fletching = model_of(mfr, "Vanes");
    auto shaft = model_of(mfr, "Tubes", ComponentType::SHAFT);
    auto spec = fletch(fletching, 5.0);
    auto marker = CatalogMetadata::create({{"schema_revision_at_save", std::string("cc19782adf6c")}});
    // The maker brings its two models and the spec along through their links. The marker is linked
    // to nothing and has to be added by itself.
    s->add(mfr);
    s->add(marker);
    s->commit();
    // The link holds the model's uid as a plain value, not as a reference to the record, so the
    // model must have been saved and have its uid before this line.
    auto link = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", *fletching->uid()},
                                       {"community_uid", uu::parse("01900000-0000-7000-8000-00000000000a")}});
    s->add(link);
    s->commit();
    // load() reads these by position: 0 maker, 1 fletching model, 2 shaft model, 3 spec, 4 marker.
    // A change of order here must be made there too, since its casts are unchecked.
    keys_ = {*mfr->uid(), *fletching->uid(), *shaft->uid(), *spec->uid(), *marker->last_saved_uuid7()};
  }
  World load(rec::Session& s) const {
    World w;
    w.mfr = std::static_pointer_cast<Manufacturer>(s.get(Manufacturer::class_mapper(), keys_[0]));
    w.fletching = std::static_pointer_cast<Model>(s.get(Model::class_mapper(), keys_[1]));
    w.shaft = std::static_pointer_cast<Model>(s.get(Model::class_mapper(), keys_[2]));
    // Asked for through the SpecBase mapper, yet cast to FletchSpec: this relies on the session
    // building the class that fits the row's kind, which the first test confirms through
    // class_name().
    w.spec = std::static_pointer_cast<FletchSpec>(s.get(SpecBase::class_mapper(), keys_[3]));
    w.marker = std::static_pointer_cast<CatalogMetadata>(s.get(CatalogMetadata::class_mapper(), keys_[4]));
    // A link has no uid of its own; its key is the pair of entity type and local uid.
    const auto key = CommunityLink::make_key(std::string("model"), keys_[1]);
    w.link = std::static_pointer_cast<CommunityLink>(s.get(CommunityLink::class_mapper(), {key.first, key.second}));
    return w;
  }
  // Rows per table in the order of six_tables(), as committed in the file. Work still open in a
  // session is not in these numbers.
  std::vector<std::int64_t> counts() const {
    std::vector<std::int64_t> out;
    for (const auto& t : six_tables()) out.push_back(count(t));
    return out;
  }
  std::vector<uu::Uuid> keys_;
};

TEST_F(CatalogRecords, TheFixtureLoadsAsItsRecordClasses) {
  auto s = session();
  const World w = load(*s);
  ASSERT_TRUE(w.mfr && w.fletching && w.shaft && w.spec && w.marker && w.link);
  EXPECT_EQ(w.spec->class_name(), "FletchSpec");
  EXPECT_EQ(w.spec->weight_gr(), 5.0);
  EXPECT_EQ(w.spec->component_type(), ComponentType::FLETCHING);
  // SetUp gave no link_state, so this is the default filled in on saving. Having a community_uid
  // does not by itself make a link "linked".
  EXPECT_EQ(w.link->link_state(), "unlinked");
}

// Each case gets a new session and a freshly loaded World, stages one forbidden change beside a
// harmless insert, and flushes. The flush must fail with SQLite's exact text, and after the
// rollback the file must look as it did before the first case.
TEST_F(CatalogRecords, EveryRefusalReachesTheCallerAndNothingIsStored) {
  struct Case {
    const char* what;
    // Runs outside the try block, so it may only stage changes; the refusal itself has to come
    // from the flush.
    std::function<void(rec::Session&, World&)> work;  // adds to or changes the unit of work
    const char* message;
  };
  // An identifier that no fixture row has, used where a foreign key must find nothing.
  const auto other_uuid = uu::parse("01900000-0000-7000-8000-0000000000ff");
  const std::vector<Case> cases = {
      {"manufacturer without a name",
       [](rec::Session& s, World&) { s.add(Manufacturer::create({{"name", rec::Datum()}})); },
       "NOT NULL constraint failed: manufacturer.name"},
      {"a name that normalises as a stored one", [](rec::Session& s, World&) { s.add(maker(" EXISTING")); },
       "UNIQUE constraint failed: manufacturer.normalized_name"},
      {"model without a name",
       [](rec::Session& s, World& w) {
         auto m = Model::create({{"model", rec::Datum()}, {"component_type", std::string("point")}});
         m->set_manufacturer(w.mfr);
         s.add(m);
       },
       "NOT NULL constraint failed: model.model"},
      {"model name taken under its kind and maker",
       [](rec::Session& s, World& w) { s.add(model_of(w.mfr, "VANES ")); },
       "UNIQUE constraint failed: model.component_type, model.mfr_uid, model.normalized_model"},
      {"model of no manufacturer",
       [&](rec::Session& s, World&) {
         // The maker is given as a bare uid instead of a record, so there is no object to notice
         // that it does not exist and the foreign key has to.
         s.add(Model::create(
             {{"model", std::string("x")}, {"component_type", std::string("nock")}, {"mfr_uid", other_uuid}}));
       },
       "FOREIGN KEY constraint failed"},
      {"model without a kind",
       [](rec::Session& s, World& w) {
         auto m = Model::create({{"model", std::string("x")}});
         m->set_manufacturer(w.mfr);
         s.add(m);
       },
       "NOT NULL constraint failed: model.component_type"},
      {"spec under a model of another kind", [](rec::Session& s, World& w) { s.add(fletch(w.shaft, 7.0)); },
       "FOREIGN KEY constraint failed"},
      {"spec of no model",
       [&](rec::Session& s, World&) { s.add(FletchSpec::create({{"weight_gr", 7.0}, {"mdl_uid", other_uuid}})); },
       "FOREIGN KEY constraint failed"},
      {"spec without a model", [](rec::Session& s, World&) { s.add(FletchSpec::create({{"weight_gr", 7.0}})); },
       "NOT NULL constraint failed: spec_base.mdl_uid"},
      {"spec base without a kind",
       [](rec::Session& s, World& w) {
         // A FletchSpec brings its kind with it, as the fixture's spec shows. A plain SpecBase has
         // none, which is the one way here to reach this constraint.
         auto b = SpecBase::create();
         b->set_model(w.fletching);
         s.add(b);
       },
       "NOT NULL constraint failed: spec_base.component_type"},
      {"fletching without a weight", [](rec::Session& s, World& w) { s.add(fletch(w.fletching, rec::Datum())); },
       "NOT NULL constraint failed: fletch_spec.weight_gr"},
      {"weight -0.005 gr, stored -1", [](rec::Session& s, World& w) { s.add(fletch(w.fletching, -0.005)); },
       "CHECK constraint failed: ck_fletch_spec_weight_non_negative"},
      {"length -0.00005 in, stored -1",
       [](rec::Session& s, World& w) {
         // Lengths are stored in ten-thousandths of an inch: -0.00005 is -0.5, which rounds to -1
         // and breaks the check. The weight of 8.0 differs from the stored 5.0, so the unique rule
         // on weight cannot fail first.
         auto f = fletch(w.fletching, 8.0);
         f->set_length_in(-0.00005);
         s.add(f);
       },
       "CHECK constraint failed: ck_fletch_spec_length_non_negative"},
      {"5.004 gr, stored 500 beside 5.0", [](rec::Session& s, World& w) { s.add(fletch(w.fletching, 5.004)); },
       "UNIQUE constraint failed: fletch_spec.mdl_uid, fletch_spec.weight_gr"},
      {"an equal weight with another length",
       [](rec::Session& s, World& w) {
         // The unique rule covers model and weight only, so a different length does not make a
         // second 5.0 gr variant acceptable.
         auto f = fletch(w.fletching, 5.0);
         f->set_length_in(3.0);
         s.add(f);
       },
       "UNIQUE constraint failed: fletch_spec.mdl_uid, fletch_spec.weight_gr"},
      {"a stored spec moved to another model of its kind",
       [](rec::Session& s, World& w) {
         // The target has the right kind and is saved in the same flush, so neither explains the
         // refusal: it is the move of a stored spec that fails. A spec not yet written may still
         // change its model, as ASpecHasOneParent shows.
         auto other = model_of(w.mfr, "Other vanes");
         s.add(other);
         w.spec->set_model(other);
       },
       "FOREIGN KEY constraint failed"},
      {"a stored spec moved to a model of another kind", [](rec::Session&, World& w) { w.spec->set_model(w.shaft); },
       "FOREIGN KEY constraint failed"},
      {"the kind of a model with specs",
       [](rec::Session&, World& w) { w.fletching->set_component_type(ComponentType::POINT); },
       "FOREIGN KEY constraint failed"},
      {"the uid of a model with specs",
       [](rec::Session&, World& w) { w.fletching->set("uid", uu::parse("01900000-0000-7000-8000-0000000000ee")); },
       "FOREIGN KEY constraint failed"},
      {"a manufacturer with unloaded models",
       [](rec::Session& s, World& w) {
         // Expiring drops what was loaded, and reading the name brings the columns back but not
         // the list of models. The session then deletes the maker without touching its models, and
         // their foreign key refuses.
         s.expire(w.mfr);
         w.mfr->name();
         s.delete_(w.mfr);
       },
       "FOREIGN KEY constraint failed"},
      {"a manufacturer with loaded models",
       [](rec::Session& s, World& w) {
         // Here the list is loaded, so the session first tries to detach the models by setting
         // mfr_uid to null. That update fails before the delete is reached, hence another message
         // than in the case above.
         w.mfr->catalog_items();
         s.delete_(w.mfr);
       },
       "NOT NULL constraint failed: model.mfr_uid"},
      {"a model with unloaded specs",
       [](rec::Session& s, World& w) {
         // The same pair of cases one level down: with the variants unloaded the delete meets the
         // foreign key, and with them loaded, in the next case, the update to a null mdl_uid fails
         // first.
         s.expire(w.fletching);
         w.fletching->model();
         s.delete_(w.fletching);
       },
       "FOREIGN KEY constraint failed"},
      {"a model with loaded specs",
       [](rec::Session& s, World& w) {
         w.fletching->variants();
         s.delete_(w.fletching);
       },
       "NOT NULL constraint failed: spec_base.mdl_uid"},
      {"save marker without a revision",
       [](rec::Session& s, World&) { s.add(CatalogMetadata::create({{"schema_revision_at_save", rec::Datum()}})); },
       "NOT NULL constraint failed: catalog_metadata.schema_revision_at_save"},
      {"a second save marker of one identifier",
       [](rec::Session& s, World& w) {
         // The empty revision is allowed, since only null is refused, so the repeated identifier
         // is the one thing wrong.
         s.add(CatalogMetadata::create(
             {{"last_saved_uuid7", *w.marker->last_saved_uuid7()}, {"schema_revision_at_save", std::string("")}}));
       },
       "UNIQUE constraint failed: catalog_metadata.last_saved_uuid7"},
      {"a second link of one entity",
       [](rec::Session& s, World& w) {
         s.add(CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", *w.fletching->uid()}}));
       },
       "UNIQUE constraint failed: community_link.entity_type, community_link.local_uid"},
      {"a link without local uid",
       [](rec::Session& s, World&) { s.add(CommunityLink::create({{"entity_type", std::string("spec")}})); },
       "NOT NULL constraint failed: community_link.local_uid"},
      {"a link without entity type",
       [](rec::Session& s, World& w) { s.add(CommunityLink::create({{"local_uid", *w.mfr->uid()}})); },
       "NOT NULL constraint failed: community_link.entity_type"},
      {"a second model link to one community entry",
       [](rec::Session& s, World& w) {
         // The shaft model has no link yet, so the pair of entity type and local uid is new. Only
         // the community uid, taken from the stored link, collides.
         auto l = CommunityLink::create({{"entity_type", std::string("model")}, {"local_uid", *w.shaft->uid()}});
         l->mark_linked(*w.link->community_uid());
         s.add(l);
       },
       "UNIQUE constraint failed: community_link.entity_type, community_link.community_uid"},
      {"a link state set to null on update",
       [](rec::Session&, World& w) { w.link->set_link_state(std::nullopt); },
       "NOT NULL constraint failed: community_link.link_state"},
  };
  // Taken once before the loop, so anything a case leaves behind also fails the cases after it.
  const auto before = counts();
  // The uids are kept as well as the counts, because a row replaced by another would leave the
  // counts equal.
  const auto rows_before = column("SELECT group_concat(hex(uid)) FROM spec_base");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = session();
    World w = load(*s);
    // The case text makes each witness name different, so the insert cannot break the unique name
    // rule and hide the refusal under test.
    s->add(maker(std::string("Witness of ") + c.what));  // written first, undone with the rest
    c.work(*s, w);
    try {
      s->flush();
      // ADD_FAILURE lets the case go on to its rollback and the loop to the next case; FAIL would
      // leave the test.
      ADD_FAILURE() << "flushed";
    } catch (const sqlite::SqliteError& e) {
      // SqliteError covers other database errors too; the type name shows that a constraint was
      // broken.
      EXPECT_STREQ(e.type_name(), "IntegrityError");
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    s->rollback();
    EXPECT_EQ(counts(), before);
    EXPECT_EQ(column("SELECT count(*) FROM manufacturer WHERE name LIKE 'Witness%'").front(), "0");
    EXPECT_EQ(column("SELECT group_concat(hex(uid)) FROM spec_base"), rows_before);
    // Gives 1 only while the spec still has both its rows, both name the same model, and that
    // model is still a fletching. A half-done move or a changed kind would give 0.
    EXPECT_EQ(column("SELECT count(*) FROM spec_base s JOIN fletch_spec f ON f.uid = s.uid AND f.mdl_uid = s.mdl_uid "
                     "JOIN model m ON m.uid = s.mdl_uid AND m.component_type = 'fletching'")
                  .front(),
              "1");
  }
}

TEST_F(CatalogRecords, RefusalsBeforeTheDatabase) {
  // An unknown keyword, at construction.
  try {
    Manufacturer::create({{"name", std::string("a")}, {"nmae", std::string("b")}});
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_STREQ(e.what(), "'nmae' is an invalid keyword argument for Manufacturer");
  }
  // An entity type that is no value, at flush, before SQLite.
  const auto before = counts();
  auto s = session();
  s->add(maker("Witness"));
  // The stored values are lower case, so "spec" would pass. The record is built without complaint
  // and the value is refused only when the flush prepares it.
  s->add(CommunityLink::create({{"entity_type", std::string("Spec")}, {"local_uid", keys_[3]}}));
  // Cleared after the set-up so that the log holds the statements of the flush alone.
  log_.clear();
  try {
    s->flush();
    FAIL();
  } catch (const core::utils::LookupError& e) {
    // rfind with position 0 asks whether the text starts this way; what follows in the message is
    // left open.
    EXPECT_EQ(std::string(e.what()).rfind("'Spec' is not among the defined enum values. Enum name: catalog_entity_type.", 0), 0u)
        << e.what();
  }
  // The witness may have been sent by then, so the check is not for an empty log but for no
  // statement that names community_link.
  EXPECT_TRUE(std::none_of(log_.begin(), log_.end(), [](const std::string& q) { return q.find("community_link") != std::string::npos; }));
  s->rollback();
  EXPECT_EQ(counts(), before);
  // A non-text name through the by-name write, nothing changed.
  auto m = maker("Kept");
  // set and write are two ways in by name, tried with an integer and a float. Both must refuse
  // before anything is assigned, or the normalised name would no longer match the kept one.
  EXPECT_THROW(m->set("name", std::int64_t{12}), core::utils::TypeError);
  EXPECT_THROW(m->write("name", core::utils::value::Value(1.5)), core::utils::TypeError);
  EXPECT_EQ(m->name(), "Kept");
  EXPECT_EQ(m->normalized_name(), "kept");
}

TEST_F(CatalogRecords, RoundingEdgesThatAreAccepted) {
  struct Case {
    double weight;
    std::optional<double> length, cog;
    // Weights are stored as whole hundredths of a grain, lengths and centre of gravity as whole
    // ten-thousandths of an inch.
    std::int64_t stored_weight;
    std::optional<std::int64_t> stored_length, stored_cog;
  };
  // 5.005 gr is 500.5 hundredths and becomes 501. -0.004 gr is -0.4 and becomes 0, which the
  // non-negative check accepts although the input was below zero; -0.00004 in does the same. The
  // centre of gravity may be negative: -1.25 in is stored as -12500.
  const std::vector<Case> cases = {
      {5.005, std::nullopt, std::nullopt, 501, std::nullopt, std::nullopt},
      {-0.004, -0.00004, -1.25, 0, 0, -12500},
      {100.005, 0.5, std::nullopt, 10001, 5000, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    core::utils::uuid::Uuid uid;
    {
      auto s = session();
      World w = load(*s);
      auto f = fletch(w.fletching, c.weight);
      f->set_length_in(c.length);
      f->set_center_of_gravity_in(c.cog);
      s->add(f);
      s->commit();
      EXPECT_EQ(f->weight_gr(), c.weight);  // as assigned until loaded again
      uid = *f->uid();
    }
    const auto hex = core::utils::uuid::to_string(uid);
    // Joins the three numbers into one text, such as "501|null|null" for the first case. The
    // ifnull calls are needed because a null operand makes the whole || result null. The uid is
    // turned into a blob literal by dropping its dashes.
    auto row = column("SELECT weight_gr || '|' || ifnull(length_in, 'null') || '|' || ifnull(center_of_gravity_in, 'null') "
                      "FROM fletch_spec WHERE uid = x'" + [&] { std::string h; for (char ch : hex) if (ch != '-') h += ch; return h; }() + "'");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(*row.front(), std::to_string(c.stored_weight) + "|" + (c.stored_length ? std::to_string(*c.stored_length) : "null") +
                                "|" + (c.stored_cog ? std::to_string(*c.stored_cog) : "null"));
    auto fresh = session();
    // Read in a new session, so the value comes from the row: 501 gives 5.01, not the 5.005 that
    // was assigned.
    auto f = std::static_pointer_cast<FletchSpec>(fresh->get(SpecBase::class_mapper(), uid));
    EXPECT_EQ(*f->weight_gr(), static_cast<double>(c.stored_weight) / 100);
    // Remove it again, kind row first.
    log_.clear();
    fresh->delete_(f);
    fresh->commit();
    std::vector<std::string> deletes;
    // "DELETE FROM " is twelve characters long, so the text from position 12 to the next space is
    // the table name. The kind row must go first because it depends on the base row.
    for (const auto& q : log_)
      if (q.rfind("DELETE", 0) == 0) deletes.push_back(q.substr(12, q.find(' ', 12) - 12));
    EXPECT_EQ(deletes, (std::vector<std::string>{"fletch_spec", "spec_base"}));
  }
}

// Pairs of a raw name and its expected normalised form. The included text is the body of the
// initialiser, so it must consist of braced pairs.
const std::vector<std::pair<std::string, std::string>>& python_names() {
  static const std::vector<std::pair<std::string, std::string>> table = {
#include "catalog_name_table.inc"
  };
  return table;
}

TEST_F(CatalogRecords, NormalisedNamesAreThoseOfPython) {
  ASSERT_FALSE(python_names().empty());
  for (const auto& [name, expected] : python_names()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(maker(name)->normalized_name(), expected);
    auto m = Model::create({{"model", name}});
    EXPECT_EQ(m->normalized_model(), expected);
    EXPECT_EQ(m->model(), name);
  }
  // Distinct normalised names are distinct manufacturers: "Straße" and "STRASSE".
  std::set<std::string> distinct;
  auto s = session();
  // The normalised name is unique, so one repeat would fail the whole commit. Empty results, the
  // fixture's "existing" and forms already seen are skipped; insert stands last in the condition
  // so that only names that pass the other tests are remembered.
  for (const auto& [name, expected] : python_names())
    if (!expected.empty() && expected != "existing" && distinct.insert(expected).second) s->add(maker(name));
  s->commit();
  // Two rows, because normalising lower-cases but does not turn ß into ss. The literal is split
  // before the e, which would otherwise be read as part of the hexadecimal escape.
  EXPECT_EQ(column("SELECT count(*) FROM manufacturer WHERE normalized_name IN ('strasse', 'stra\xc3\x9f" "e')").front(),
            "2");
  // The bytes are UTF-8 for "ας": a sigma at the end of a word has to take its final form.
  EXPECT_EQ(column("SELECT count(*) FROM manufacturer WHERE normalized_name = '\xce\xb1\xcf\x82'").front(), "1");
}

TEST_F(CatalogRecords, NamesFollowEveryAssignmentAndStayTaken) {
  auto m = Manufacturer::create({{"name", std::string("  Example Maker ")}, {"normalized_name", std::string("direct")}});
  EXPECT_EQ(m->name(), "  Example Maker ");
  EXPECT_EQ(m->normalized_name(), "direct");  // given after the name, it stands
  m->set_name(std::string("  Example Maker "));
  EXPECT_EQ(m->normalized_name(), "example maker");  // an unchanged value runs the validator too
  m->set_normalized_name(std::string("direct"));
  EXPECT_EQ(m->normalized_name(), "direct");
  // A null name gives an empty normalised name, not a null one, so saving such a record is refused
  // for the name column alone.
  m->set_name(std::nullopt);
  EXPECT_EQ(m->normalized_name(), "");

  struct Case {
    std::vector<std::string> names;
    bool second_stored;
  };
  // Two empty names collide because "   " is trimmed to "". The last pair shows that a no-break
  // space is trimmed like an ordinary one.
  const std::vector<Case> makers = {
      {{"Example", " EXAMPLE"}, false}, {{"", "   "}, false}, {{"Straße", "STRASSE"}, true}, {{"x", "X\xc2\xa0"}, false}};
  for (const auto& c : makers) {
    SCOPED_TRACE(c.names[1]);
    {
      auto s = session();
      s->add(maker(c.names[0]));
      s->commit();
    }
    auto s = session();
    s->add(maker(c.names[1]));
    if (c.second_stored) {
      EXPECT_NO_THROW(s->commit());
    } else {
      EXPECT_THROW(s->flush(), sqlite::SqliteError);
      s->rollback();
    }
  }
  // Models: one per kind, maker and normalised name.
  auto s = session();
  World w = load(*s);
  auto other = maker("Other");
  s->add(other);
  // Each of these three differs from the others in kind or maker, though all normalise to "x10".
  // The one added after the commit repeats the first in all parts of the key and is refused.
  s->add(model_of(w.mfr, "X10"));
  s->add(model_of(w.mfr, "x10 ", ComponentType::POINT));
  s->add(model_of(other, "x10 "));
  s->commit();
  s->add(model_of(w.mfr, "x10 "));
  EXPECT_THROW(s->flush(), sqlite::SqliteError);
  s->rollback();
  // A soft-deleted model keeps its name taken and stays in its maker's list.
  w = load(*s);
  w.fletching->soft_delete();
  s->commit();
  auto fresh = session();
  World again = load(*fresh);
  EXPECT_TRUE(again.fletching->is_deleted());
  // Compared by pointer, which works because a session keeps a single object for each row it has
  // loaded.
  auto items = again.mfr->catalog_items();
  EXPECT_TRUE(std::find(items.begin(), items.end(), again.fletching) != items.end());
  fresh->add(model_of(again.mfr, "VANES"));
  EXPECT_THROW(fresh->flush(), sqlite::SqliteError);
  fresh->rollback();
}

TEST_F(CatalogRecords, ALoadedNormalisedNameIsKeptUntilTheNameIsAssigned) {
  column("SELECT 1");
  {
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    // Written past the record classes, so no validator runs and the column holds a form that the
    // name would never give.
    c.execute("UPDATE model SET normalized_model = 'stored form' WHERE model = 'Vanes'");
  }
  auto s = session();
  World w = load(*s);
  EXPECT_EQ(w.fletching->normalized_model(), "stored form");
  // The same text as before, yet the assignment runs the validator and replaces the stored form.
  w.fletching->set_model(std::string("Vanes"));
  EXPECT_EQ(w.fletching->normalized_model(), "vanes");
}

TEST_F(CatalogRecords, SaveMarkers) {
  const auto given = uu::parse("01900000-0000-7000-8000-000000000042");
  auto s = session();
  auto drawn = CatalogMetadata::create({{"schema_revision_at_save", std::string("")}});
  auto fixed = CatalogMetadata::create({{"last_saved_uuid7", given}, {"schema_revision_at_save", std::string("r2")}});
  // An identifier that was not given stays empty until the save draws one; a given one is kept as
  // it is.
  EXPECT_EQ(drawn->last_saved_uuid7(), std::nullopt);
  s->add(drawn);
  s->add(fixed);
  s->commit();
  EXPECT_EQ(uu::version(*drawn->last_saved_uuid7()), 7);
  EXPECT_EQ(fixed->last_saved_uuid7(), given);
  // The fixture's marker and the two added here.
  EXPECT_EQ(count("catalog_metadata"), 3);
  EXPECT_EQ(column("SELECT count(*) FROM catalog_metadata WHERE schema_revision_at_save = ''").front(), "1");
  EXPECT_EQ(column("SELECT count(*) FROM catalog_metadata WHERE last_saved_uuid7 = x'01900000000070008000000000000042'").front(),
            "1");
}

TEST_F(CatalogRecords, AttributesByNameForTheContracts) {
  auto m = maker("Maker");
  // An unknown name gives no result at all, while a known attribute without a value gives a result
  // that is none. Callers can tell the two apart.
  EXPECT_EQ(m->get_attribute("no_such"), std::nullopt);
  ASSERT_TRUE(m->get_attribute("uid"));
  EXPECT_TRUE(m->get_attribute("uid")->is_none());
  EXPECT_TRUE(m->get_attribute("updated_at")->is_none());
  auto s = session();
  World w = load(*s);
  auto mdl = model_of(m, "Line", ComponentType::NOCK);
  s->add(m);
  s->commit();
  EXPECT_FALSE(m->get_attribute("uid")->is_none());
  EXPECT_FALSE(m->get_attribute("updated_at")->is_none());
  const auto kind = mdl->get_attribute("component_type");
  ASSERT_TRUE(kind && kind->is_enum());
  // Compares addresses: the value must refer to the one shared description of the enumeration, not
  // to an equal copy.
  EXPECT_EQ(kind->as_enum().type, &vxl_shared::core::enums::component_type_enum());
  auto link = CommunityLink::create({{"entity_type", std::string("manufacturer")}, {"local_uid", *m->uid()}});
  EXPECT_TRUE(link->get_attribute("link_state")->is_none());
  EXPECT_TRUE(link->get_attribute("created_at")->is_none());
  s->add(link);
  s->commit();
  EXPECT_EQ(link->get_attribute("link_state")->as_text(), "unlinked");
  EXPECT_FALSE(link->get_attribute("created_at")->is_none());
  EXPECT_TRUE(link->get_attribute("entity_type")->is_enum());
}

// Guards against a query for each maker or model. Loading every list on first use would take 1 + 1
// + 2 = 4 statements for one maker and 1 + 200 + 400 = 601 for two hundred; fetching the lists in
// bulk keeps the number fixed.
TEST_F(CatalogRecords, LoadingTakesAsManyStatementsForOneAsForTwoHundredMakers) {
  auto statements_for = [&](int makers) {
    // Each run gets its own file, so the makers of the first run and the fixture's records are not
    // counted in the second.
    open("n" + std::to_string(makers) + ".db");
    {
      auto s = session();
      for (int i = 0; i < makers; ++i) {
        auto m = maker("Maker " + std::to_string(i));
        fletch(model_of(m, "a"), 5.0);
        // Built as a second "a" and renamed through its spec before saving, so the two models of a
        // maker do not collide.
        fletch(model_of(m, "a"), 6.0)->model()->set_model(std::string("b"));
        s->add(m);
      }
      s->commit();
    }
    auto s = session();
    // Leaves out the inserts, so the size returned at the end is that of loading alone.
    log_.clear();
    std::size_t specs = 0;
    for (const auto& m : s->scalars(rec::Select::records(Manufacturer::class_mapper()))) {
      auto mfr = std::static_pointer_cast<Manufacturer>(m);
      for (const auto& mdl : mfr->catalog_items()) {
        // The way back to the maker must give the object already held. If it needed a query, the
        // count would rise with the number of makers.
        EXPECT_EQ(mdl->manufacturer(), mfr);
        for (const auto& v : mdl->variants()) {
          EXPECT_EQ(v->model(), mdl);
          // Nothing may be left to fetch later, including the columns kept in fletch_spec.
          EXPECT_TRUE(v->unloaded().empty());
          specs += v->class_name() == "FletchSpec";
        }
      }
    }
    EXPECT_EQ(specs, static_cast<std::size_t>(2 * makers));
    return log_.size();
  };
  const auto one = statements_for(1);
  EXPECT_EQ(one, statements_for(200));
  EXPECT_EQ(one, 3u);
}

TEST_F(CatalogRecords, ASpecHasOneParent) {
  auto mfr = maker("Maker");
  auto a = model_of(mfr, "a");
  auto b = model_of(mfr, "b");
  auto f = fletch(a, 5.0);
  // The spec already belongs to a, and adding it to another list is refused instead of silently
  // moving it. set_model is the way to move it.
  EXPECT_THROW(b->add_variant(f), rec::InvalidRequestError);
  f->set_model(b);  // an unwritten spec moves freely
  // Both lists follow the move in memory, before anything is saved.
  EXPECT_TRUE(a->variants().empty());
  EXPECT_EQ(b->variants().size(), 1u);
  auto s = session();
  s->add(mfr);
  s->commit();
  // mdl_uid is filled from the linked model on saving; the query after it checks the copy kept in
  // fletch_spec.
  EXPECT_EQ(f->mdl_uid(), b->uid());
  EXPECT_EQ(column("SELECT count(*) FROM fletch_spec f JOIN model m ON m.uid = f.mdl_uid WHERE m.model = 'b'").front(),
            "1");
}

}  // namespace
