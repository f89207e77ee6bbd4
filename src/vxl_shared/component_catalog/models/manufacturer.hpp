#pragma once

// `Manufacturer`: a maker of arrow components, table `manufacturer`. The
// name is kept as entered; `normalized_name` follows it: every assignment of
// `name` (construction keywords in their order, an unchanged value
// included, never a load) sets it to `string_normalize` of the value
// (Python's strip() then lower(); a null name gives ""). A direct
// assignment of `normalized_name` stands until `name` is assigned again.
// One manufacturer per normalised name (`uq_manufacturer_normalized_name`),
// soft-deleted ones included.
//
// `catalog_items`: the manufacturer's models, loaded eagerly ("selectin"),
// cascading save-update and merge, passive deletes, no order.
//
// Throws: TypeError "Manufacturer.name takes text or None, not int" for a
// value of another kind through the by-name write (nothing changes); the
// database's IntegrityError at flush (a null name, a taken normalised name).
// Threads as `CatalogBase`.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"

namespace vxl_shared::component_catalog::models::model {
class Model;
}

namespace vxl_shared::component_catalog::models::manufacturer {

class Manufacturer : public catalog_base::CatalogBase, public ::vxl_shared::core::database::mixins::UidMixin {
 public:
  using CatalogBase::CatalogBase;
  static constexpr const char* kClassName = "Manufacturer";

  static rec::Declaration declaration();
  static const rec::Mapper& class_mapper() { return mapper_of(kClassName); }
  static std::shared_ptr<Manufacturer> create(catalog_base::Keywords keywords = {}) {
    return make<Manufacturer>(kClassName, std::move(keywords));
  }

  std::optional<std::string> name() { return text_attribute("name"); }
  void set_name(std::optional<std::string> v);
  std::optional<std::string> normalized_name() { return text_attribute("normalized_name"); }
  void set_normalized_name(std::optional<std::string> v);
  std::optional<::core::utils::uuid::Uuid> uid() { return uuid_attribute("uid"); }

  // The read contract validated from `name`, `uid` and `normalized_name`
  // (the contract's ValidationError, e.g. on a `uid` never assigned).
  ::vxl_shared::contracts::catalog::read::ManufacturerRead dto();

  std::vector<std::shared_ptr<model::Model>> catalog_items();
  void add_catalog_item(const std::shared_ptr<model::Model>& item);
};

}  // namespace vxl_shared::component_catalog::models::manufacturer
