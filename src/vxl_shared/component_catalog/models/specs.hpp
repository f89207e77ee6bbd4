#pragma once

// The spec records of the ten component kinds, in this order: `ShaftSpec`,
// `FletchSpec`, `WeightSpec`, `WrapSpec`, `PointSpec`, `PointAdapterSpec`,
// `NockSpec`, `NockBushingSpec`, `FrontCollarSpec`, `NockCollarSpec`. Each
// name is the class of its own module (`specs/<kind>_spec.hpp`), never a copy
// or alias type. Including this registers and computes nothing: the catalog
// schema lists every kind itself (`CatalogBase::metadata()`).

#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/front_collar_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/nock_bushing_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/nock_collar_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/nock_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/point_adapter_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/point_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/shaft_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/weight_spec.hpp"
#include "vxl_shared/component_catalog/models/specs/wrap_spec.hpp"

namespace vxl_shared::component_catalog::models::specs {

using shaft_spec::ShaftSpec;
using fletch_spec::FletchSpec;
using weight_spec::WeightSpec;
using wrap_spec::WrapSpec;
using point_spec::PointSpec;
using point_adapter_spec::PointAdapterSpec;
using nock_spec::NockSpec;
using nock_bushing_spec::NockBushingSpec;
using front_collar_spec::FrontCollarSpec;
using nock_collar_spec::NockCollarSpec;

}  // namespace vxl_shared::component_catalog::models::specs
