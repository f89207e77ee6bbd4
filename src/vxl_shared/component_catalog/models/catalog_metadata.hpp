#pragma once

// `CatalogMetadata`: the save marker of the catalog, table
// `catalog_metadata`. A row marks one save: `last_saved_uuid7` (the primary
// key, a version-7 identifier drawn by `uuid7` when the row is inserted
// without one; a given one is stored unchanged) and
// `schema_revision_at_save` (NOT NULL text; "" is a valid revision), then
// the mixins' `deleted_at` and `updated_at`. Nothing limits the table to one
// row. Threads and errors as `CatalogBase`.

#include <memory>
#include <optional>
#include <string>

#include "vxl_shared/component_catalog/models/catalog_base.hpp"

namespace vxl_shared::component_catalog::models::catalog_metadata {

class CatalogMetadata : public catalog_base::CatalogBase {
 public:
  using CatalogBase::CatalogBase;
  static constexpr const char* kClassName = "CatalogMetadata";

  static rec::Declaration declaration();
  static const rec::Mapper& class_mapper() { return mapper_of(kClassName); }
  static std::shared_ptr<CatalogMetadata> create(catalog_base::Keywords keywords = {}) {
    return make<CatalogMetadata>(kClassName, std::move(keywords));
  }

  std::optional<::core::utils::uuid::Uuid> last_saved_uuid7() { return uuid_attribute("last_saved_uuid7"); }
  void set_last_saved_uuid7(std::optional<::core::utils::uuid::Uuid> v);
  std::optional<std::string> schema_revision_at_save() { return text_attribute("schema_revision_at_save"); }
  void set_schema_revision_at_save(std::optional<std::string> v);
};

}  // namespace vxl_shared::component_catalog::models::catalog_metadata
