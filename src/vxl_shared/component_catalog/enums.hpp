#pragma once

// A compatibility path to the catalog enumerations, in this order:
// `CatalogEntityType`, `CommunityLinkState`, `ComponentCatalogDbAttributes`,
// the very types of vxl_shared/contracts/catalog/enums.hpp (their members
// and value functions are found through them). Defines nothing of its own.

#include "vxl_shared/contracts/catalog/enums.hpp"

namespace vxl_shared::component_catalog::enums {

using ::vxl_shared::contracts::catalog::enums::CatalogEntityType;
using ::vxl_shared::contracts::catalog::enums::CommunityLinkState;
using ::vxl_shared::contracts::catalog::enums::ComponentCatalogDbAttributes;

}  // namespace vxl_shared::component_catalog::enums
