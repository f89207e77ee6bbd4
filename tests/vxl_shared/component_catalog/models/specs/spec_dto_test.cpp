// The read contract of every spec kind on a real catalog file: a stored,
// soft-deleted variant of each of the ten kinds, loaded in a fresh session
// with its model, validates its kind's Read form from its attributes, with
// the stored (scaled) values and the contract's own normalisation; unwritten
// or broken records are refused with every entry of the contract.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "core/database/records.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/validation.hpp"
#include "support/catalog_spec_kinds.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"

namespace {

namespace rec = core::database::records;
namespace v = core::utils::validation;
namespace read = vxl_shared::contracts::catalog::read;
namespace models = vxl_shared::component_catalog::models;
using catalog_test::make_spec;
using models::catalog_base::Keywords;
using ct = vxl_shared::core::enums::ComponentType;
using Uuid = core::utils::uuid::Uuid;

struct Stored {
  ct kind;
  Keywords keywords;
  std::type_index form;
  std::string dump;  // "{M}" the model's uid, "{U}" the spec's
};

// One variant of each kind. Each assigned value shows a rule: measurements
// come back at their stored precision (gpi x 100, lengths x 10000), the
// shaft's spine is an exact integer beyond a double's, measurements the
// policy would refuse (5000 gr) or that no check bounds (negative centres
// of gravity and weight locations) read as stored, designations come back
// as the record stored them, and the wrap's width, stored as given, is
// trimmed and lower-cased by the contract.
const std::vector<Stored>& stored() {
  static const std::vector<Stored> rows = {
      {ct::SHAFT,
       {{"spine", std::int64_t{9007199254740993}}, {"gpi", 8.504}, {"inner_diameter", 0.24567}},
       typeid(read::ShaftSpecRead),
       R"({"component_type":"shaft","mdl_uid":"{M}","spine":9007199254740993,"gpi":8.5,)"
       R"("inner_diameter":0.2457,"outer_diameter":null,"uid":"{U}"})"},
      {ct::FLETCHING,
       {{"length_in", 2.5}, {"weight_gr", 5000.0}, {"center_of_gravity_in", -0.25}},
       typeid(read::FletchSpecRead),
       R"({"component_type":"fletching","mdl_uid":"{M}","length_in":2.5,"weight_gr":5000.0,)"
       R"("center_of_gravity_in":-0.25,"uid":"{U}"})"},
      {ct::WEIGHT,
       {{"fit_size", std::string(" 8-32 ")}, {"weight_gr", 125.004}, {"center_of_gravity_in", 0.5}},
       typeid(read::WeightSpecRead),
       R"({"component_type":"weight","mdl_uid":"{M}","fit_size":"8-32","length_in":null,"weight_gr":125.0,)"
       R"("center_of_gravity_in":0.5,"uid":"{U}"})"},
      {ct::WRAP,
       {{"length_in", 4.5}, {"weight_gr", 7.25}, {"width", std::string(" Standard ")}},
       typeid(read::WrapSpecRead),
       R"({"component_type":"wrap","mdl_uid":"{M}","length_in":4.5,"weight_gr":7.25,"width":"standard",)"
       R"("uid":"{U}"})"},
      {ct::POINT,
       {{"fit_size", std::string("8-32")}, {"weight_loc_in", -1.5}, {"external_length_in", 0.75}, {"weight_gr", 100.0}},
       typeid(read::PointSpecRead),
       R"({"component_type":"point","mdl_uid":"{M}","fit_size":"8-32","weight_loc_in":-1.5,)"
       R"("external_length_in":0.75,"weight_gr":100.0,"center_of_gravity_in":null,"uid":"{U}"})"},
      {ct::POINT_ADAPTER,
       {{"shaft", std::string(" X10 ")}, {"weight_loc_in", 0.125}, {"external_length_in", 0.5}, {"weight_gr", 20.0}},
       typeid(read::PointAdapterSpecRead),
       R"({"component_type":"point_adapter","mdl_uid":"{M}","fit_size":null,"weight_loc_in":0.125,)"
       R"("external_length_in":0.5,"weight_gr":20.0,"center_of_gravity_in":null,"shaft":"x10","uid":"{U}"})"},
      {ct::NOCK,
       {{"external_length_in", 0.25}, {"weight_gr", 7.5}, {"center_of_gravity_in", -0.1}},
       typeid(read::NockSpecRead),
       R"({"component_type":"nock","mdl_uid":"{M}","external_length_in":0.25,"weight_gr":7.5,)"
       R"("center_of_gravity_in":-0.1,"uid":"{U}"})"},
      {ct::NOCK_BUSHING,
       {{"shaft", std::string("350")}, {"fit_size", std::string("Large")}, {"weight_gr", 12.0},
        {"center_of_gravity_in", 0.05}},
       typeid(read::NockBushingSpecRead),
       R"({"component_type":"nock_bushing","mdl_uid":"{M}","fit_size":"large","external_length_in":null,)"
       R"("weight_gr":12.0,"center_of_gravity_in":0.05,"shaft":"350","uid":"{U}"})"},
      {ct::FRONT_COLLAR,
       {{"shaft", std::string("x10")}, {"fit_size", std::string("a1")}, {"external_length_in", 0.3},
        {"weight_gr", 10.0}},
       typeid(read::FrontCollarSpecRead),
       R"({"component_type":"front_collar","mdl_uid":"{M}","fit_size":"a1","external_length_in":0.3,)"
       R"("weight_gr":10.0,"center_of_gravity_in":null,"shaft":"x10","uid":"{U}"})"},
      {ct::NOCK_COLLAR,
       {{"shaft", std::string("350")}, {"external_length_in", 0.2}, {"weight_gr", 12.5}},
       typeid(read::NockCollarSpecRead),
       R"({"component_type":"nock_collar","mdl_uid":"{M}","fit_size":null,"external_length_in":0.2,)"
       R"("weight_gr":12.5,"center_of_gravity_in":null,"shaft":"350","uid":"{U}"})"},
  };
  return rows;
}

std::string replaced(std::string text, const std::string& what, const std::string& with) {
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

// The entries of a refusal as "type loc" lines.
std::string entries_of(const v::ValidationError& e) {
  std::string out;
  for (const auto& x : e.errors()) out += x.type + " " + v::loc_text(x.loc) + "\n";
  return out;
}

// The refusal of `spec->dto()`, or "validated".
std::string refusal_of(const std::shared_ptr<models::SpecBase>& spec) {
  try {
    spec->dto();
    return "validated";
  } catch (const v::ValidationError& e) {
    return entries_of(e);
  }
}

class SpecDto : public catalog_test::CatalogFile {
 protected:
  // One manufacturer, one model of each kind and under it the kind's stored
  // variant, soft-deleted.
  void SetUp() override {
    CatalogFile::SetUp();
    auto s = session();
    auto mfr = models::Manufacturer::create({{"name", std::string("Maker")}});
    std::map<ct, std::shared_ptr<models::Model>> lines;
    std::map<ct, std::shared_ptr<models::SpecBase>> specs;
    for (const auto& row : stored()) {
      auto m = models::Model::create({{"model", std::string(vxl_shared::core::enums::value(row.kind)) + " line"},
                                      {"component_type", std::string(vxl_shared::core::enums::value(row.kind))}});
      m->set_manufacturer(mfr);
      lines[row.kind] = m;
      specs[row.kind] = make_spec(row.kind, row.keywords, m);
    }
    s->add(mfr);
    s->commit();
    for (auto& [kind, spec] : specs) spec->soft_delete();
    s->commit();
    for (const auto& row : stored()) {
      model_uids_[row.kind] = *lines[row.kind]->uid();
      spec_uids_[row.kind] = *specs[row.kind]->uid();
    }
  }

  std::map<ct, Uuid> model_uids_, spec_uids_;
};

TEST_F(SpecDto, EveryStoredKindReadsBackAsItsReadForm) {
  ASSERT_EQ(stored().size(), catalog_test::kinds().size());
  auto s = session();
  for (const auto& row : stored()) {
    SCOPED_TRACE(vxl_shared::core::enums::value(row.kind));
    auto spec = std::static_pointer_cast<models::SpecBase>(
        s->get(models::SpecBase::class_mapper(), spec_uids_.at(row.kind)));
    ASSERT_TRUE(spec);
    // Loaded with its relation to the model and a `deleted_at`: a spec Read
    // form refuses unknown keys, so reading either would break the contract.
    ASSERT_TRUE(spec->is_deleted());
    ASSERT_TRUE(spec->model());
    log_.clear();
    const std::shared_ptr<const models::SpecBaseSchema> contract = spec->dto();
    EXPECT_TRUE(log_.empty()) << log_.front();
    ASSERT_TRUE(contract);
    EXPECT_EQ(std::type_index(typeid(*contract)), row.form);
    EXPECT_EQ(contract->component_type, row.kind);
    EXPECT_EQ(contract->mdl_uid, model_uids_.at(row.kind));
    const std::string dump = replaced(replaced(row.dump, "{M}", core::utils::uuid::to_string(model_uids_.at(row.kind))),
                                      "{U}", core::utils::uuid::to_string(spec_uids_.at(row.kind)));
    EXPECT_EQ(v::write_json(contract->dump({.json_mode = true})), dump);
  }
}

TEST_F(SpecDto, RecordsThatBreakTheContractAreRefusedWithEveryEntry) {
  struct Broken {
    ct kind;
    std::string empty;  // entries of a variant made of nothing, never written
  };
  // A record made of no keywords holds none in every column (the defaults
  // come at insert) except its kind, written when it is made.
  const std::vector<Broken> rows = {
      {ct::SHAFT, "uuid_type mdl_uid\nint_type spine\nfloat_type gpi\nuuid_type uid\n"},
      {ct::FLETCHING, "uuid_type mdl_uid\nfloat_type weight_gr\nuuid_type uid\n"},
      {ct::WEIGHT, "uuid_type mdl_uid\nfloat_type weight_gr\nuuid_type uid\n"},
      {ct::WRAP, "uuid_type mdl_uid\nfloat_type length_in\nfloat_type weight_gr\nstring_type width\nuuid_type uid\n"},
      {ct::POINT, "uuid_type mdl_uid\nfloat_type weight_gr\nuuid_type uid\n"},
      {ct::POINT_ADAPTER, "uuid_type mdl_uid\nfloat_type weight_gr\nstring_type shaft\nuuid_type uid\n"},
      {ct::NOCK, "uuid_type mdl_uid\nfloat_type weight_gr\nuuid_type uid\n"},
      {ct::NOCK_BUSHING, "uuid_type mdl_uid\nfloat_type weight_gr\nstring_type shaft\nuuid_type uid\n"},
      {ct::FRONT_COLLAR, "uuid_type mdl_uid\nfloat_type weight_gr\nstring_type shaft\nuuid_type uid\n"},
      {ct::NOCK_COLLAR, "uuid_type mdl_uid\nfloat_type weight_gr\nstring_type shaft\nuuid_type uid\n"},
  };
  ASSERT_EQ(rows.size(), stored().size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Broken& row = rows[i];
    ASSERT_EQ(row.kind, stored()[i].kind);
    SCOPED_TRACE(vxl_shared::core::enums::value(row.kind));

    // Complete and keyed to a stored model, but never flushed: no `uid` yet.
    auto fresh = make_spec(row.kind, stored()[i].keywords);
    fresh->set_mdl_uid(model_uids_.at(row.kind));
    EXPECT_EQ(refusal_of(fresh), "uuid_type uid\n");
    EXPECT_EQ(refusal_of(make_spec(row.kind, {})), row.empty);

    // A stored variant whose weight (the shaft's gpi) broke its bound in
    // memory; never written.
    auto s = session();
    auto spec = std::static_pointer_cast<models::SpecBase>(
        s->get(models::SpecBase::class_mapper(), spec_uids_.at(row.kind)));
    ASSERT_TRUE(spec);
    const bool shaft = row.kind == ct::SHAFT;
    spec->set(shaft ? "gpi" : "weight_gr", rec::Datum(shaft ? 0.0 : -1.0));
    EXPECT_EQ(refusal_of(spec), shaft ? "greater_than gpi\n" : "greater_than_equal weight_gr\n");
    s->rollback();
  }
}

}  // namespace
