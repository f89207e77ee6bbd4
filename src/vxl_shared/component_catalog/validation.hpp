#pragma once

// A compatibility path to the catalog validation policy, in this order:
// `COMPONENT_CATALOG_VALIDATION_DEFAULTS`, `ComponentCatalogValidationKey`,
// `SPEC_RANGE_KEYS_BY_FIELD`, `UPDATABLE_SPEC_FIELDS`,
// `center_of_gravity_range`, `external_length_in_range`, `gpi_range`,
// `length_in_range`, `weight_gr_range`, `CatalogValidationPolicy`, the very
// entities of vxl_shared/contracts/catalog/validation.hpp. The default range
// of the weight location, `weight_loc_in_range`, is not offered here: it is
// reached at its home only. Defines nothing of its own; threads and errors
// as that header says.

#include "vxl_shared/contracts/catalog/validation.hpp"

namespace vxl_shared::component_catalog::validation {

using ::vxl_shared::contracts::catalog::validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS;
using ::vxl_shared::contracts::catalog::validation::ComponentCatalogValidationKey;
using ::vxl_shared::contracts::catalog::validation::SPEC_RANGE_KEYS_BY_FIELD;
using ::vxl_shared::contracts::catalog::validation::UPDATABLE_SPEC_FIELDS;
using ::vxl_shared::contracts::catalog::validation::center_of_gravity_range;
using ::vxl_shared::contracts::catalog::validation::external_length_in_range;
using ::vxl_shared::contracts::catalog::validation::gpi_range;
using ::vxl_shared::contracts::catalog::validation::length_in_range;
using ::vxl_shared::contracts::catalog::validation::weight_gr_range;
using ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;

}  // namespace vxl_shared::component_catalog::validation
