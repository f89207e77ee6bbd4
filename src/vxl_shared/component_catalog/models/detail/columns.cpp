/*
 * Supplies column pieces shared by the catalog declarations: column types built on first use and
 * then handed out as the same pointer, and mixin columns appended in place to a declaration.
 * Because they are appended, a record fills in its own columns before it calls mixin_columns.
 */
#include "vxl_shared/component_catalog/models/detail/columns.hpp"

#include "vxl_shared/core/database/mixins.hpp"
#include "vxl_shared/core/database/tools/make_saenum.hpp"
#include "vxl_shared/core/database/types/uuid7.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::models::detail {

namespace mx = ::vxl_shared::core::database::mixins;

void mixin_columns(rec::Declaration& declaration, bool keyed) {
  mx::SoftDeleteMixin::declare_columns(declaration);
  mx::UpdatedAtMixin::declare_columns(declaration);
  if (keyed) mx::UidMixin::declare_columns(declaration);
}

rec::ColumnTypePtr uuid_type() {
  // A function-local static is initialised once, even when several threads make the first call
  // together.
  static const rec::ColumnTypePtr t = std::make_shared<const ::vxl_shared::core::database::types::UuidV7Blob>();
  return t;
}

rec::ColumnTypePtr component_type_type() {
  static const rec::ColumnTypePtr t =
      ::vxl_shared::core::database::tools::make_saenum<::vxl_shared::core::enums::ComponentType>({.name = "component_type"});
  return t;
}

}  // namespace vxl_shared::component_catalog::models::detail
