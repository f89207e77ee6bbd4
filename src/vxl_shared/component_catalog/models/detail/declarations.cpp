#include "vxl_shared/component_catalog/models/detail/declarations.hpp"

#include "vxl_shared/component_catalog/models/catalog_metadata.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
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

namespace vxl_shared::component_catalog::models::detail {

std::vector<::core::database::records::Declaration> catalog_declarations() {
  namespace specs = ::vxl_shared::component_catalog::models::specs;
  std::vector<::core::database::records::Declaration> out;
  out.push_back(catalog_metadata::CatalogMetadata::declaration());
  out.push_back(community_link::CommunityLink::declaration());
  out.push_back(manufacturer::Manufacturer::declaration());
  out.push_back(model::Model::declaration());
  out.push_back(spec_base::SpecBase::declaration());
  // The kinds in the order of their modules.
  out.push_back(specs::fletch_spec::FletchSpec::declaration());
  out.push_back(specs::front_collar_spec::FrontCollarSpec::declaration());
  out.push_back(specs::nock_bushing_spec::NockBushingSpec::declaration());
  out.push_back(specs::nock_collar_spec::NockCollarSpec::declaration());
  out.push_back(specs::nock_spec::NockSpec::declaration());
  out.push_back(specs::point_adapter_spec::PointAdapterSpec::declaration());
  out.push_back(specs::point_spec::PointSpec::declaration());
  out.push_back(specs::shaft_spec::ShaftSpec::declaration());
  out.push_back(specs::weight_spec::WeightSpec::declaration());
  out.push_back(specs::wrap_spec::WrapSpec::declaration());
  return out;
}

}  // namespace vxl_shared::component_catalog::models::detail
