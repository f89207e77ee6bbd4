/*
 * Describes ten kinds of catalog component in one table and gives tests a stored catalog with one
 * model and one spec of each. SetUp() walks the table, links each model to a single manufacturer
 * and each spec to its model, commits, and keeps only the uids. Later, load() uses those uids to
 * fetch the same records through a session of the caller's choice, while the text helpers read the
 * rows with plain SQL, past the record layer. Tests can so compare what the objects say with what
 * the database holds.
 */
#include "support/catalog_spec_kinds.hpp"

#include <stdexcept>

namespace catalog_test {

namespace rec = core::database::records;
using models::catalog_base::Keywords;

namespace {

std::string nth(const char* prefix, int n) { return prefix + std::to_string(n); }

}  // namespace

// One row per kind, built on first use and kept for the whole run, so references from kind_row()
// stay valid. The rows are filled by position. The two name lists in a row hold the same columns
// in different orders, and the two flags at its end are true where those lists contain fit_size
// and shaft, in that order.
const std::vector<KindRow>& kinds() {
  static const std::vector<KindRow> rows = {
      {ComponentType::FLETCHING,
       "FletchSpec",
       "fletch_spec",
       {"length_in", "weight_gr", "center_of_gravity_in"},
       {"length_in", "weight_gr", "center_of_gravity_in"},
       &models::FletchSpec::select_contrib,
       [](int n) -> Keywords {
         // The function in each row makes the keywords for variant n, and SetUp() stores variant
         // 0. Here n moves the weight: 5.0 for variant 0, 6.0 for variant 1.
         return {{"weight_gr", 5.0 + n}};
       },
       false,
       false},
      {ComponentType::FRONT_COLLAR,
       "FrontCollarSpec",
       "front_collar_spec",
       {"external_length_in", "weight_gr", "center_of_gravity_in", "shaft", "fit_size"},
       {"external_length_in", "weight_gr", "fit_size", "center_of_gravity_in", "shaft"},
       &models::FrontCollarSpec::select_contrib,
       [](int n) -> Keywords {
         // The variants differ in fit_size, "a0", "a1" and so on, while shaft and weight stay the
         // same.
         return {{"shaft", std::string("x10")}, {"fit_size", nth("a", n)}, {"weight_gr", 10.0}};
       },
       true,
       true},
      {ComponentType::NOCK_BUSHING,
       "NockBushingSpec",
       "nock_bushing_spec",
       {"external_length_in", "weight_gr", "center_of_gravity_in", "shaft", "fit_size"},
       {"external_length_in", "weight_gr", "fit_size", "center_of_gravity_in", "shaft"},
       &models::NockBushingSpec::select_contrib,
       [](int n) -> Keywords {
         return {{"shaft", std::string("350")}, {"fit_size", nth("large-", n)}, {"weight_gr", 12.0}};
       },
       true,
       true},
      {ComponentType::NOCK_COLLAR,
       "NockCollarSpec",
       "nock_collar_spec",
       {"external_length_in", "weight_gr", "center_of_gravity_in", "shaft", "fit_size"},
       {"external_length_in", "weight_gr", "fit_size", "center_of_gravity_in", "shaft"},
       &models::NockCollarSpec::select_contrib,
       [](int n) -> Keywords {
         // Variant 0 leaves fit_size out, so the stored spec of this kind is one without it;
         // variant 1 has "s1".
         if (n == 0) return {{"shaft", std::string("350")}, {"weight_gr", 12.0}};
         return {{"shaft", std::string("350")}, {"fit_size", nth("s", n)}, {"weight_gr", 12.0}};
       },
       true,
       true},
      {ComponentType::NOCK,
       "NockSpec",
       "nock_spec",
       {"external_length_in", "weight_gr", "center_of_gravity_in"},
       {"external_length_in", "weight_gr", "center_of_gravity_in"},
       &models::NockSpec::select_contrib,
       [](int) -> Keywords {
         // n is not used, so all variants of this kind have equal keywords. A test that needs two
         // differing specs cannot get them from this row.
         return {{"external_length_in", 0.25}, {"weight_gr", 7.5}};
       },
       false,
       false},
      {ComponentType::POINT_ADAPTER,
       "PointAdapterSpec",
       "point_adapter_spec",
       {"weight_loc_in", "external_length_in", "weight_gr", "center_of_gravity_in", "shaft", "fit_size"},
       {"weight_loc_in", "external_length_in", "weight_gr", "fit_size", "center_of_gravity_in", "shaft"},
       &models::PointAdapterSpec::select_contrib,
       [](int n) -> Keywords {
         return {{"shaft", std::string("350")}, {"weight_gr", 10.0 + n}, {"fit_size", std::string("8-32")}};
       },
       true,
       true},
      {ComponentType::POINT,
       "PointSpec",
       "point_spec",
       {"weight_loc_in", "external_length_in", "weight_gr", "center_of_gravity_in", "fit_size"},
       {"weight_loc_in", "external_length_in", "weight_gr", "center_of_gravity_in", "fit_size"},
       &models::PointSpec::select_contrib,
       [](int n) -> Keywords {
         return {{"weight_gr", 100.0 + n}};
       },
       true,
       false},
      {ComponentType::SHAFT,
       "ShaftSpec",
       "shaft_spec",
       {"spine", "gpi", "inner_diameter", "outer_diameter"},
       {"spine", "gpi", "inner_diameter", "outer_diameter"},
       &models::ShaftSpec::select_contrib,
       [](int n) -> Keywords {
         // The sum is an int and is widened explicitly, so that the keyword holds a 64-bit
         // integer: 400 for variant 0, 401 for variant 1.
         return {{"spine", std::int64_t{400 + n}}, {"gpi", 8.5}};
       },
       false,
       false},
      {ComponentType::WEIGHT,
       "WeightSpec",
       "weight_spec",
       {"length_in", "weight_gr", "center_of_gravity_in", "fit_size"},
       {"length_in", "weight_gr", "fit_size", "center_of_gravity_in"},
       &models::WeightSpec::select_contrib,
       [](int n) -> Keywords {
         return {{"weight_gr", 125.0 + n}, {"fit_size", std::string("8-32")}};
       },
       true,
       false},
      {ComponentType::WRAP,
       "WrapSpec",
       "wrap_spec",
       {"length_in", "weight_gr", "width"},
       {"length_in", "weight_gr", "width"},
       &models::WrapSpec::select_contrib,
       [](int n) -> Keywords {
         return {{"length_in", 4.5 + n}, {"weight_gr", 7.25}, {"width", std::string("standard")}};
       },
       false,
       false},
  };
  return rows;
}

const KindRow& kind_row(ComponentType kind) {
  for (const auto& k : kinds())
    if (k.kind == kind) return k;
  // A kind missing from the table stops the test here, so callers may use the returned row without
  // a check.
  throw std::logic_error("no such kind");
}

std::shared_ptr<models::SpecBase> make_spec(ComponentType kind, Keywords keywords,
                                            const std::shared_ptr<models::Model>& model) {
  // The concrete class is chosen by its name from the table, and the caller gets it as the common
  // base. A null model leaves the spec without one.
  auto spec = models::CatalogBase::make<models::SpecBase>(kind_row(kind).class_name, std::move(keywords));
  if (model) spec->set_model(model);
  return spec;
}

// Drops the dashes from the text form, which leaves the 32 digits that a blob literal x'...' in
// SQL needs.
std::string hex(const core::utils::uuid::Uuid& uid) {
  std::string h;
  for (char c : core::utils::uuid::to_string(uid))
    if (c != '-') h += c;
  return h;
}

void SpecKindsFile::SetUp() {
  // The base fixture is set up first because session() below relies on it.
  CatalogFile::SetUp();
  auto s = session();
  auto mfr = models::Manufacturer::create({{"name", std::string("Maker")}});
  std::map<ComponentType, std::shared_ptr<models::SpecBase>> specs;
  std::map<ComponentType, std::shared_ptr<models::Model>> lines;
  for (const auto& k : kinds()) {
    // The name is made from the table name, such as "shaft_spec line", so no two models share one.
    auto m = models::Model::create({{"model", std::string(k.table) + " line"},
                                    {"component_type", std::string(vxl_shared::core::enums::value(k.kind))}});
    m->set_manufacturer(mfr);
    lines[k.kind] = m;
    specs[k.kind] = make_spec(k.kind, k.variant(0), m);
  }
  // Only the manufacturer is added by name. The models and specs hang on it through the links set
  // above, and the commit has to reach them too, since their uids are read next.
  s->add(mfr);
  s->commit();
  // The uids are read after the commit and dereferenced unchecked, so each record must have one by
  // then.
  mfr_uid_ = *mfr->uid();
  for (const auto& k : kinds()) {
    model_uids_[k.kind] = *lines[k.kind]->uid();
    spec_uids_[k.kind] = *specs[k.kind]->uid();
  }
}

// The records belong to the session passed in. Specs are fetched through the mapper of the base
// class, whatever their kind. A record that is no longer there leaves a null pointer in the
// result, whereas a kind without a stored uid throws from at().
World SpecKindsFile::load(rec::Session& s) const {
  World w;
  w.mfr = std::static_pointer_cast<models::Manufacturer>(s.get(models::Manufacturer::class_mapper(), mfr_uid_));
  for (const auto& k : kinds()) {
    w.models[k.kind] =
        std::static_pointer_cast<models::Model>(s.get(models::Model::class_mapper(), model_uids_.at(k.kind)));
    w.specs[k.kind] =
        std::static_pointer_cast<models::SpecBase>(s.get(models::SpecBase::class_mapper(), spec_uids_.at(k.kind)));
  }
  return w;
}

// The counts follow the table order of the metadata, so two results can be compared element by
// element to see whether rows were added or removed.
std::vector<std::int64_t> SpecKindsFile::counts() const {
  std::vector<std::int64_t> out;
  for (const auto* t : models::CatalogBase::metadata().tables()) out.push_back(count(t->name()));
  return out;
}

std::string SpecKindsFile::kind_row_text(ComponentType kind, const core::utils::uuid::Uuid& uid) const {
  const auto& k = kind_row(kind);
  std::string select;
  // Builds one expression such as quote(spine) || '|' || quote(gpi). quote() turns NULL into the
  // word NULL; without it a single empty column would make the whole concatenation NULL. It also
  // keeps text apart from numbers by its quotes.
  for (const auto& c : k.columns) select += (select.empty() ? "" : " || '|' || ") + std::string("quote(") + c + ")";
  const auto rows = column("SELECT " + select + " FROM " + k.table + " WHERE uid = x'" + hex(uid) + "'");
  return rows.empty() ? "<none>" : rows.front().value_or("<NULL>");
}

std::string SpecKindsFile::updated_at(const core::utils::uuid::Uuid& uid) const {
  // The timestamp is read from the base table, so the query is the same for each kind.
  const auto rows = column("SELECT updated_at FROM spec_base WHERE uid = x'" + hex(uid) + "'");
  return rows.empty() ? "<none>" : rows.front().value_or("<NULL>");
}

}  // namespace catalog_test
