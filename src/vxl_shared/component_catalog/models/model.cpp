/*
 * Maps the middle level of the catalog, with a manufacturer above and specs below. Scalar setters
 * write by column name, and a write of the model name also fills its normalised copy through the
 * hook. The component kind is held as text and turned into the enum on reading. Both relationships
 * are reached by key and cast to the type their declaration names as target, so key, target and
 * cast have to change together.
 */
#include "vxl_shared/component_catalog/models/model.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/component_catalog/models/detail/names.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"

namespace vxl_shared::component_catalog::models::model {

namespace enums = ::vxl_shared::core::enums;

// uid alone already identifies a row, yet (uid, component_type) needs its own UNIQUE: spec_base
// has a foreign key to that pair, and SQLite demands a unique key on exactly the referenced
// columns. spec_base thus has two foreign keys leading to model, so `variants` names
// spec_base.mdl_uid as the one to join on. Under one manufacturer, "Pro" and " PRO " collide
// within a kind but may both exist in different kinds.
rec::Declaration Model::declaration() {
  rec::Declaration d{
      .class_name = kClassName,
      .table = "model",
      .columns = {{.name = "mfr_uid",
                   .type = detail::uuid_type(),
                   .nullable = false,
                   .index = true,
                   .foreign_key = rec::ForeignKey{"manufacturer.uid", "RESTRICT"}},
                  {.name = "component_type", .type = detail::component_type_type(), .nullable = false, .index = true},
                  {.name = "model", .type = rec::types::string(), .nullable = false},
                  {.name = "normalized_model", .type = rec::types::string(), .nullable = false, .index = true}},
      .table_args = {rec::UniqueConstraint{{"component_type", "mfr_uid", "normalized_model"}},
                     rec::UniqueConstraint{{"uid", "component_type"}}, rec::Index{{"mfr_uid", "model"}},
                     rec::Index{{"mfr_uid", "normalized_model"}}, rec::Index{{"uid", "updated_at"}},
                     rec::Index{{"component_type", "updated_at", "uid"}}, rec::Index{{"mfr_uid", "updated_at", "uid"}}},
      .relationships = {{.key = "manufacturer",
                         .target = manufacturer::Manufacturer::kClassName,
                         .back_populates = "catalog_items",
                         .lazy = rec::Lazy::selectin},
                        {.key = "variants",
                         .target = spec_base::SpecBase::kClassName,
                         .back_populates = "model",
                         .foreign_keys = {"spec_base.mdl_uid"},
                         .lazy = rec::Lazy::selectin,
                         .passive_deletes = true,
                         .single_parent = true}},
      .assignment_hooks = {{"model", detail::normalizing_hook("normalized_model")}},
      .factory = detail::factory<Model>(),
  };
  // The uid and updated_at columns used by the indexes above come from here.
  detail::mixin_columns(d, true);
  return d;
}

::vxl_shared::contracts::catalog::read::ModelRead Model::dto() {
  // The model must be owned by a shared_ptr, since the contract reads it through a value that
  // shares its ownership.
  return ::vxl_shared::contracts::catalog::read::ModelRead::model_validate_attributes(detail::as_value(*this));
}

void Model::set_mfr_uid(std::optional<::core::utils::uuid::Uuid> v) { set("mfr_uid", detail::optional_datum(v)); }

// Nullopt means the attribute is unset or null; an unknown text throws instead of being reported
// as absent.
std::optional<enums::ComponentType> Model::component_type() {
  const auto text = text_attribute("component_type");
  if (!text) return std::nullopt;
  return enums::from_value(std::string_view(*text));
}
// Stores the value text that component_type() parses back. Null is accepted in memory, but the NOT
// NULL column refuses it at flush.
void Model::set_component_type(std::optional<enums::ComponentType> v) {
  set("component_type", v ? rec::Datum(std::string(enums::value(*v))) : rec::Datum());
}
void Model::set_model(std::optional<std::string> v) { set("model", detail::optional_datum(v)); }
// Call this after set_model: set_model(" ACC ") stores " ACC " and sets normalized_model to "acc",
// replacing whatever was written here before.
void Model::set_normalized_model(std::optional<std::string> v) { set("normalized_model", detail::optional_datum(v)); }

// The cast keeps a null pointer null, so test the result before using it.
std::shared_ptr<manufacturer::Manufacturer> Model::manufacturer() {
  return std::static_pointer_cast<manufacturer::Manufacturer>(get_one("manufacturer"));
}
void Model::set_manufacturer(const std::shared_ptr<manufacturer::Manufacturer>& owner) {
  set_one("manufacturer", owner);
}

// The vector is a copy, but its pointers share the live records. The cast to the base type holds
// as long as each kind's factory makes a class derived from SpecBase.
std::vector<std::shared_ptr<spec_base::SpecBase>> Model::variants() {
  std::vector<std::shared_ptr<spec_base::SpecBase>> out;
  for (const auto& r : get_many("variants")) out.push_back(std::static_pointer_cast<spec_base::SpecBase>(r));
  return out;
}
void Model::add_variant(const std::shared_ptr<spec_base::SpecBase>& spec) { append("variants", spec); }

}  // namespace vxl_shared::component_catalog::models::model
