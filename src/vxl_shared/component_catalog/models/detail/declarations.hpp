#pragma once

// Internal to the catalog records: the list of every catalog declaration, in
// the fixed order in which `CatalogBase` maps them (save marker, community
// link, manufacturer, model, spec base, then the kinds). A new record joins
// the list here; nothing registers itself.

#include <vector>

#include "core/database/records/mapper.hpp"

namespace vxl_shared::component_catalog::models::detail {

std::vector<::core::database::records::Declaration> catalog_declarations();

}  // namespace vxl_shared::component_catalog::models::detail
