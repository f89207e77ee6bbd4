/*
 * Adds the `uid` key column to a record declaration, with its type and the generator of its
 * default.
 */
#include "vxl_shared/core/database/mixins/uid_mixin.hpp"

#include <memory>

#include "vxl_shared/core/database/types/uuid7.hpp"

namespace vxl_shared::core::database::mixins::uid_mixin {

namespace rec = ::core::database::records;

void UidMixin::declare_columns(rec::Declaration& declaration) {
  if (!declaration.inherits.empty()) return;
  // Created on the first call that gets here and shared by every table declared afterwards; it is
  // const, so sharing cannot change it.
  static const auto kType = std::make_shared<const types::UuidV7Blob>();
  // The default is a callable, so `uuid7` runs per inserted row and not once at declaration.
  declaration.columns.push_back(rec::Column{.name = "uid",
                                            .type = kType,
                                            .nullable = false,
                                            .primary_key = true,
                                            .insert_default = [] { return rec::Datum(types::uuid7()); }});
}

}  // namespace vxl_shared::core::database::mixins::uid_mixin
