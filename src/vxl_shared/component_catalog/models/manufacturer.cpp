/*
 * Maps manufacturers and their side of the relationship to models. A write of the name passes the
 * normalising hook, which fills the column that carries uniqueness, so "Acme" and " ACME " collide
 * at flush. The models come from by-name relationship calls and are cast to their type here;
 * Model::manufacturer is the other end of the same relationship.
 */
#include "vxl_shared/component_catalog/models/manufacturer.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/component_catalog/models/detail/names.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"

namespace vxl_shared::component_catalog::models::manufacturer {

rec::Declaration Manufacturer::declaration() {
  // The index over updated_at and uid names columns that mixin_columns adds further down, so that
  // call must stay.
  rec::Declaration d{
      .class_name = kClassName,
      .table = "manufacturer",
      .columns = {{.name = "name", .type = rec::types::string(), .nullable = false, .index = true},
                  {.name = "normalized_name", .type = rec::types::string(), .nullable = false, .index = true}},
      .table_args = {rec::UniqueConstraint{{"normalized_name"}}, rec::Index{{"updated_at", "uid"}}},
      .relationships = {{.key = "catalog_items",
                         .target = model::Model::kClassName,
                         .back_populates = "manufacturer",
                         .lazy = rec::Lazy::selectin,
                         .passive_deletes = true}},
      .assignment_hooks = {{"name", detail::normalizing_hook("normalized_name")}},
      .factory = detail::factory<Manufacturer>(),
  };
  // True adds `uid`, which model.mfr_uid references.
  detail::mixin_columns(d, true);
  return d;
}

::vxl_shared::contracts::catalog::read::ManufacturerRead Manufacturer::dto() {
  return ::vxl_shared::contracts::catalog::read::ManufacturerRead::model_validate_attributes(detail::as_value(*this));
}

void Manufacturer::set_name(std::optional<std::string> v) { set("name", detail::optional_datum(v)); }
void Manufacturer::set_normalized_name(std::optional<std::string> v) {
  set("normalized_name", detail::optional_datum(v));
}

// Returns a new vector: adding to it does not change the relationship, which add_catalog_item
// does. The unchecked cast holds because the relationship's target is Model, whose factory makes
// Model objects; a changed target needs a changed cast.
std::vector<std::shared_ptr<model::Model>> Manufacturer::catalog_items() {
  std::vector<std::shared_ptr<model::Model>> out;
  for (const auto& r : get_many("catalog_items")) out.push_back(std::static_pointer_cast<model::Model>(r));
  return out;
}

void Manufacturer::add_catalog_item(const std::shared_ptr<model::Model>& item) { append("catalog_items", item); }

}  // namespace vxl_shared::component_catalog::models::manufacturer
