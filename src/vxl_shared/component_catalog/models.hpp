#pragma once

// The catalog records, in this order: `CatalogBase`, `CatalogMetadata`,
// `Model`, `CommunityLink`, `Manufacturer`, `SpecBase`, `SpecBaseSchema` (the
// catalog contract the spec records' `dto` gives, passed on), then the ten kinds
// `ShaftSpec`, `FletchSpec`, `WeightSpec`, `WrapSpec`, `PointSpec`,
// `PointAdapterSpec`, `NockSpec`, `NockBushingSpec`, `FrontCollarSpec`,
// `NockCollarSpec`. Each name is the class of its own module, never a copy or
// alias type, so a class reached through this front, through `models/specs.hpp`
// or through its own header is one type. Including this registers and
// computes nothing: `CatalogBase::metadata()` holds the fifteen catalog tables
// on its first use, whichever header a caller took.

#include "vxl_shared/component_catalog/models/catalog_base.hpp"
#include "vxl_shared/component_catalog/models/catalog_metadata.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
#include "vxl_shared/component_catalog/models/specs.hpp"

namespace vxl_shared::component_catalog::models {

using catalog_base::CatalogBase;
using catalog_metadata::CatalogMetadata;
using model::Model;
using community_link::CommunityLink;
using manufacturer::Manufacturer;
using spec_base::SpecBase;
using spec_base::SpecBaseSchema;
using specs::ShaftSpec;
using specs::FletchSpec;
using specs::WeightSpec;
using specs::WrapSpec;
using specs::PointSpec;
using specs::PointAdapterSpec;
using specs::NockSpec;
using specs::NockBushingSpec;
using specs::FrontCollarSpec;
using specs::NockCollarSpec;

}  // namespace vxl_shared::component_catalog::models
