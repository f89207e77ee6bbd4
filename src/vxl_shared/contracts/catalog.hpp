#pragma once

// The catalog contracts from one place ("Stable pure catalog contracts."):
// 62 names, each the very entity of the header that defines it (a type, a
// function, a constant), in this order. The headers behind it stay usable
// alone: `catalog/enums.hpp`, `catalog/validation.hpp`, `catalog/base.hpp`,
// `catalog/specs.hpp`, `catalog/create.hpp`, `catalog/read.hpp`,
// `catalog/dtos.hpp`, `catalog/validation_entrypoints.hpp`. Including it
// defines nothing of its own; threads and errors as each header says.

#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/create.hpp"
#include "vxl_shared/contracts/catalog/dtos.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"
#include "vxl_shared/contracts/catalog/read.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/contracts/catalog/validation_entrypoints.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::contracts::catalog {

using dtos::CatalogSpecData;
using base::CommunityLinkBaseSchema;
using create::CommunityLinkCreate;
using read::CommunityLinkRead;
using ::vxl_shared::core::enums::ComponentType;
using specs::FrontCollarSpecBaseSchema;
using create::FrontCollarSpecCreate;
using read::FrontCollarSpecRead;
using base::ManufacturerBaseSchema;
using create::ManufacturerCreate;
using read::ManufacturerRead;
using base::ModelBaseSchema;
using create::ModelCreate;
using read::ModelRead;
using specs::NockBushingSpecBaseSchema;
using create::NockBushingSpecCreate;
using read::NockBushingSpecRead;
using specs::NockSpecBaseSchema;
using create::NockSpecCreate;
using read::NockSpecRead;
using specs::PointAdapterSpecBaseSchema;
using create::PointAdapterSpecCreate;
using read::PointAdapterSpecRead;
using specs::PointSpecBaseSchema;
using create::PointSpecCreate;
using read::PointSpecRead;
using specs::NockCollarSpecBaseSchema;
using create::NockCollarSpecCreate;
using read::NockCollarSpecRead;
using specs::ShaftSpecBaseSchema;
using create::ShaftSpecCreate;
using read::ShaftSpecRead;
using base::SpecBaseSchema;
using specs::FletchSpecBaseSchema;
using create::FletchSpecCreate;
using read::FletchSpecRead;
using specs::WeightSpecBaseSchema;
using create::WeightSpecCreate;
using read::WeightSpecRead;
using specs::WrapSpecBaseSchema;
using create::WrapSpecCreate;
using read::WrapSpecRead;
using validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS;
using enums::CatalogEntityType;
using validation::CatalogValidationPolicy;
using enums::CommunityLinkState;
using enums::ComponentCatalogDbAttributes;
using validation::ComponentCatalogValidationKey;
using validation::SPEC_RANGE_KEYS_BY_FIELD;
using validation::UPDATABLE_SPEC_FIELDS;
using validation::center_of_gravity_range;
using validation::external_length_in_range;
using validation::gpi_range;
using validation::weight_loc_in_range;
using validation::length_in_range;
using validation::weight_gr_range;
using validation_entrypoints::VALIDATION_POLICY_CONTEXT_KEY;
using validation_entrypoints::catalog_validation_context;
using validation_entrypoints::default_catalog_validation_policy;
using validation_entrypoints::validate_catalog_model_create_for_persistence;
using validation_entrypoints::validate_catalog_spec_create;
using validation_entrypoints::validate_catalog_spec_create_for_persistence;

}  // namespace vxl_shared::contracts::catalog
