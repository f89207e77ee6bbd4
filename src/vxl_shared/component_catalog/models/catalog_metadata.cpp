/*
 * Declares the save marker's table and its attribute writers. The declaration supplies the
 * columns, key default and record factory that the catalog registry maps.
 */
#include "vxl_shared/component_catalog/models/catalog_metadata.hpp"

#include "vxl_shared/component_catalog/models/detail/columns.hpp"
#include "vxl_shared/core/database/types/uuid7.hpp"

namespace vxl_shared::component_catalog::models::catalog_metadata {

rec::Declaration CatalogMetadata::declaration() {
  // The key default is a function, so each insert that needs one draws a new identifier instead of
  // sharing one fixed at declaration time.
  rec::Declaration d{
      .class_name = kClassName,
      .table = "catalog_metadata",
      .columns = {{.name = "last_saved_uuid7",
                   .type = detail::uuid_type(),
                   .primary_key = true,
                   .insert_default = [] { return rec::Datum(::vxl_shared::core::database::types::uuid7()); }},
                  {.name = "schema_revision_at_save", .type = rec::types::string(), .nullable = false}},
      .factory = detail::factory<CatalogMetadata>(),
  };
  detail::mixin_columns(d, false);
  return d;
}

void CatalogMetadata::set_last_saved_uuid7(std::optional<::core::utils::uuid::Uuid> v) {
  set("last_saved_uuid7", detail::optional_datum(v));
}
// Accepts nullopt although the column is NOT NULL; this setter itself does not check for it.
void CatalogMetadata::set_schema_revision_at_save(std::optional<std::string> v) {
  set("schema_revision_at_save", detail::optional_datum(v));
}

}  // namespace vxl_shared::component_catalog::models::catalog_metadata
