#pragma once

// The component catalog's front: its records, natural identity, name
// comparison, migration
// configuration, create contract by kind and the catalog contracts it passes
// on, each the very entity of its home, in this order: `CatalogSpecData`
// (dtos); `SPEC_NATURAL_IDENTITY_FIELDS` (natural_identity);
// `NAME_COMPARISON_CONTRACT_VERSION`, `ManufacturerAlias`,
// `NameComparisonClassification`, `NameComparisonReason`,
// `NameComparisonResult`, `compare_catalog_names` (name_similarity);
// `ComponentCatalogDbAttributes`, `CatalogEntityType`, `CommunityLinkState`
// (enums); `upgrade_to_head`, `get_alembic_config` (migrations);
// `get_create_spec_dto_by_component_type` (tools, the only tool offered
// here: the record and contract mappings are reached through
// vxl_shared/component_catalog/tools.hpp); `CatalogBase`, `CatalogMetadata`,
// `Model`, `CommunityLink`, `Manufacturer`, `SpecBase`, `SpecBaseSchema` (a
// catalog contract, which the records pass on), `ShaftSpec`, `FletchSpec`,
// `WeightSpec`, `WrapSpec`, `PointSpec`, `PointAdapterSpec`, `NockSpec`,
// `NockBushingSpec`, `FrontCollarSpec`, `NockCollarSpec` (models);
// `COMPONENT_CATALOG_VALIDATION_DEFAULTS`, `ComponentCatalogValidationKey`,
// `SPEC_RANGE_KEYS_BY_FIELD`, `UPDATABLE_SPEC_FIELDS`,
// `center_of_gravity_range`, `external_length_in_range`, `gpi_range`,
// `length_in_range`, `weight_gr_range`, `CatalogValidationPolicy`
// (validation; `weight_loc_in_range` is not offered).
//
// Including it defines, registers and computes nothing; threads and errors
// as each module says.

#include "vxl_shared/component_catalog/dtos.hpp"
#include "vxl_shared/component_catalog/enums.hpp"
#include "vxl_shared/component_catalog/migrations.hpp"
#include "vxl_shared/component_catalog/models.hpp"
#include "vxl_shared/component_catalog/name_similarity.hpp"
#include "vxl_shared/component_catalog/natural_identity.hpp"
#include "vxl_shared/component_catalog/tools.hpp"
#include "vxl_shared/component_catalog/validation.hpp"

namespace vxl_shared::component_catalog {

using dtos::CatalogSpecData;
using natural_identity::SPEC_NATURAL_IDENTITY_FIELDS;
using name_similarity::NAME_COMPARISON_CONTRACT_VERSION;
using name_similarity::ManufacturerAlias;
using name_similarity::NameComparisonClassification;
using name_similarity::NameComparisonReason;
using name_similarity::NameComparisonResult;
using name_similarity::compare_catalog_names;
using enums::ComponentCatalogDbAttributes;
using enums::CatalogEntityType;
using enums::CommunityLinkState;
using migrations::upgrade_to_head;
using migrations::get_alembic_config;
using tools::get_create_spec_dto_by_component_type;
using models::CatalogBase;
using models::CatalogMetadata;
using models::Model;
using models::CommunityLink;
using models::Manufacturer;
using models::SpecBase;
using models::SpecBaseSchema;
using models::ShaftSpec;
using models::FletchSpec;
using models::WeightSpec;
using models::WrapSpec;
using models::PointSpec;
using models::PointAdapterSpec;
using models::NockSpec;
using models::NockBushingSpec;
using models::FrontCollarSpec;
using models::NockCollarSpec;
using validation::COMPONENT_CATALOG_VALIDATION_DEFAULTS;
using validation::ComponentCatalogValidationKey;
using validation::SPEC_RANGE_KEYS_BY_FIELD;
using validation::UPDATABLE_SPEC_FIELDS;
using validation::center_of_gravity_range;
using validation::external_length_in_range;
using validation::gpi_range;
using validation::length_in_range;
using validation::weight_gr_range;
using validation::CatalogValidationPolicy;

}  // namespace vxl_shared::component_catalog
