#pragma once

// The ten spec kinds as the catalog tests walk them, and a catalog file made
// by the shipped baseline with one manufacturer and one model of each kind,
// each model with one stored variant.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/component_catalog/models/catalog_fixture.hpp"

namespace catalog_test {

namespace models = vxl_shared::component_catalog::models;
using vxl_shared::core::enums::ComponentType;

struct KindRow {
  ComponentType kind;
  const char* class_name;
  const char* table;
  std::vector<std::string> columns;  // the kind's own, in table order
  std::vector<std::string> contrib;  // the select_contrib order
  models::spec_base::SelectContrib (*select_contrib)();
  // A valid variant; distinct values of `n` give distinct identities (the
  // nock, one per model, ignores it).
  models::catalog_base::Keywords (*variant)(int n);
  bool fit_size, shaft;
};
const std::vector<KindRow>& kinds();
const KindRow& kind_row(ComponentType kind);

// A spec of the kind from keywords, under `model` when given.
std::shared_ptr<models::SpecBase> make_spec(ComponentType kind, models::catalog_base::Keywords keywords,
                                            const std::shared_ptr<models::Model>& model = nullptr);
std::string hex(const core::utils::uuid::Uuid& uid);  // for x'...' literals

struct World {
  std::shared_ptr<models::Manufacturer> mfr;
  std::map<ComponentType, std::shared_ptr<models::Model>> models;
  std::map<ComponentType, std::shared_ptr<models::SpecBase>> specs;
};

class SpecKindsFile : public CatalogFile {
 protected:
  void SetUp() override;
  World load(core::database::records::Session& s) const;
  // Rows of every catalog table.
  std::vector<std::int64_t> counts() const;
  // The kind row of a spec as SQLite quotes it, columns joined by "|".
  std::string kind_row_text(ComponentType kind, const core::utils::uuid::Uuid& uid) const;
  std::string updated_at(const core::utils::uuid::Uuid& uid) const;

  core::utils::uuid::Uuid mfr_uid_;
  std::map<ComponentType, core::utils::uuid::Uuid> model_uids_, spec_uids_;
};

}  // namespace catalog_test
