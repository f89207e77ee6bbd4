// The records' read contracts on a real catalog file: a stored
// manufacturer, model, fletching spec and community link read back as
// their Read forms; unwritten records refused by the contract; the spec
// base refusing; attributes beyond the contract (relations, `deleted_at`)
// left alone.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/database/records.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/validation.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"

namespace {

namespace rec = core::database::records;
namespace v = core::utils::validation;
namespace value = core::utils::value;
namespace read = vxl_shared::contracts::catalog::read;
using vxl_shared::component_catalog::models::community_link::CommunityLink;
using vxl_shared::component_catalog::models::manufacturer::Manufacturer;
using vxl_shared::component_catalog::models::model::Model;
using vxl_shared::component_catalog::models::spec_base::SpecBase;
using vxl_shared::component_catalog::models::specs::fletch_spec::FletchSpec;

// The entries of a refusal as "type loc" lines.
std::string entries_of(const v::ValidationError& e) {
  // Keeps the order in which the errors were reported, so comparing this text checks their order
  // and number as well. A missing uid gives the line "uuid_type uid".
  std::string out;
  for (const auto& x : e.errors()) out += x.type + " " + v::loc_text(x.loc) + "\n";
  return out;
}

class RecordDto : public catalog_test::CatalogFile {};

// One session stores the records in two commits, and a second session loads them again, so the
// Read forms are built from what the file holds and not from the objects that were created.
TEST_F(RecordDto, StoredRecordsReadBackAsTheirContracts) {
  core::utils::uuid::Uuid mfr_uid, mdl_uid, spec_uid;
  {
    auto s = session();
    auto mfr = Manufacturer::create({{"name", std::string("  Easton ")}});
    auto mdl = Model::create({{"model", std::string(" X10 Vanes")}, {"component_type", std::string("fletching")}});
    mdl->set_manufacturer(mfr);
    // Beyond the policy's 350 grains: a Read form reads no policy.
    auto f = FletchSpec::create({{"weight_gr", 5000.0}, {"length_in", 2.5}});
    f->set_model(mdl);
    // Only the manufacturer is added. The model and the spec are stored along with it through the
    // relations set above, which is why their uids can be read after the commit.
    s->add(mfr);
    // The spec has no uid before it is written, so the link starts with a null local uid and joins
    // the session only after that uid has been set.
    auto link = CommunityLink::create({{"entity_type", std::string("spec")}, {"local_uid", rec::Datum()}});
    s->commit();
    mfr_uid = *mfr->uid();
    mdl_uid = *mdl->uid();
    spec_uid = *f->uid();
    link->set_local_uid(spec_uid);
    s->add(link);
    // Soft-deleted: `deleted_at` is no field of the contract.
    f->set("deleted_at", rec::Datum(core::utils::datetime::utc_now()));
    s->commit();
  }
  auto s = session();
  auto mfr = std::static_pointer_cast<Manufacturer>(s->get(Manufacturer::class_mapper(), mfr_uid));
  const read::ManufacturerRead m = mfr->dto();
  // The name keeps its outer blanks and its case; only normalized_name is trimmed and lowered,
  // from '  Easton ' to 'easton'.
  EXPECT_EQ(m.repr(), "ManufacturerRead(name='  Easton ', uid=UUID('" + core::utils::uuid::to_string(mfr_uid) +
                          "'), normalized_name='easton')");
  auto mdl = std::static_pointer_cast<Model>(s->get(Model::class_mapper(), mdl_uid));
  const read::ModelRead d = mdl->dto();
  // Compares the whole text, so the order of the fields is part of the check. The leading blank
  // stays in the model and is gone from normalized_model.
  EXPECT_EQ(d.model_dump_json(), "{\"component_type\":\"fletching\",\"model\":\" X10 Vanes\",\"mfr_uid\":\"" +
                                     core::utils::uuid::to_string(mfr_uid) + "\",\"uid\":\"" +
                                     core::utils::uuid::to_string(mdl_uid) + "\",\"normalized_model\":\"x10 vanes\"}");
  // The spec was soft-deleted before the second commit and is still listed among the variants.
  ASSERT_EQ(mdl->variants().size(), 1u);
  const std::shared_ptr<SpecBase> spec = mdl->variants().front();
  const auto contract = spec->dto();
  // The call goes through the base type, yet the result must be the fletching contract. The
  // pointer refers into the object that `contract` owns, so `contract` has to outlive its uses
  // below.
  const auto* fletch = dynamic_cast<const read::FletchSpecRead*>(contract.get());
  ASSERT_NE(fletch, nullptr);
  EXPECT_EQ(fletch->uid, spec_uid);
  EXPECT_EQ(fletch->mdl_uid, mdl_uid);
  EXPECT_EQ(fletch->weight_gr, 5000.0);
  EXPECT_EQ(fletch->length_in, 2.5);
  // It was never set, so it reads back as no value rather than as zero.
  EXPECT_EQ(fletch->center_of_gravity_in, std::nullopt);
  // A separate value: later changes of the record do not reach it.
  std::static_pointer_cast<FletchSpec>(spec)->set_weight_gr(7.0);
  EXPECT_EQ(fletch->weight_gr, 5000.0);

  // The key parts go in the order entity type, local uid.
  auto link = std::static_pointer_cast<CommunityLink>(
      s->get(CommunityLink::class_mapper(), {std::string("spec"), spec_uid}));
  const read::CommunityLinkRead l = link->dto();
  EXPECT_EQ(l.entity_type, vxl_shared::contracts::catalog::enums::CatalogEntityType::spec);
  EXPECT_EQ(l.local_uid, spec_uid);
  // No state was given at creation; this is the default, filled in when the link was written.
  EXPECT_EQ(l.link_state, "unlinked");
  EXPECT_EQ(l.model_fields().back(), "updated_at");
  EXPECT_EQ(core::utils::datetime::compare(l.created_at, *link->created_at()), 0);
}

// None of these records joins a session, so the values that writing fills in are still missing:
// uids, the link's default state and its times. The contract must report each missing field, not
// stop at the first.
TEST_F(RecordDto, UnwrittenRecordsBreakTheirContracts) {
  auto mfr = Manufacturer::create({{"name", std::string("Maker")}});
  auto mdl = Model::create({{"model", std::string("M")}, {"component_type", std::string("fletching")}});
  auto f = FletchSpec::create({{"weight_gr", 5.0}});
  auto link = CommunityLink::create({{"entity_type", std::string("model")}});
  struct Case {
    const char* name;
    std::function<void()> call;
    // The expected lines in the order of the contract's fields, as entries_of builds them.
    std::string entries;
  };
  // The model and the spec also lack the uid of their parent, since no relation is set. The link
  // has its entity type but no local uid, so four of its fields are reported.
  const Case cases[] = {
      {"manufacturer", [&] { mfr->dto(); }, "uuid_type uid\n"},
      {"model", [&] { mdl->dto(); }, "uuid_type mfr_uid\nuuid_type uid\n"},
      {"fletching", [&] { f->dto(); }, "uuid_type mdl_uid\nuuid_type uid\n"},
      {"link", [&] { link->dto(); },
       "uuid_type local_uid\nstring_type link_state\ndatetime_type created_at\ndatetime_type updated_at\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "validated";
    } catch (const v::ValidationError& e) {
      EXPECT_EQ(entries_of(e), c.entries);
      EXPECT_EQ(e.errors().front().msg, e.errors().front().type == "uuid_type"
                                            ? "UUID input should be a string, bytes or UUID object"
                                            : e.errors().front().msg);
    }
  }
}

// Only the kinds build a Read form; a bare base record throws, with an empty message.
TEST_F(RecordDto, TheSpecBaseHasNoContractOfItsOwn) {
  auto base = SpecBase::create();
  try {
    base->dto();
    FAIL();
  } catch (const core::utils::NotImplementedError& e) {
    EXPECT_EQ(e.message(), "");
  }
}

}  // namespace
