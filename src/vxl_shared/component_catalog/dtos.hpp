#pragma once

// A compatibility path to the catalog contracts: `CatalogSpecData`, the very
// type of vxl_shared/contracts/catalog.hpp. Defines nothing of its own.

#include "vxl_shared/contracts/catalog.hpp"

namespace vxl_shared::component_catalog::dtos {

using ::vxl_shared::contracts::catalog::CatalogSpecData;

}  // namespace vxl_shared::component_catalog::dtos
