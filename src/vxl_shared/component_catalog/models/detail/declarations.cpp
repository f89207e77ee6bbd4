/*
 * Gathers the catalog declarations into one list, building them afresh on each call and returning
 * them by value.
 */
#include "vxl_shared/component_catalog/models/detail/declarations.hpp"

#include "vxl_shared/component_catalog/models/catalog_metadata.hpp"
#include "vxl_shared/component_catalog/models/community_link.hpp"
#include "vxl_shared/component_catalog/models/manufacturer.hpp"
#include "vxl_shared/component_catalog/models/model.hpp"
#include "vxl_shared/component_catalog/models/spec_base.hpp"
#include "vxl_shared/component_catalog/models/specs/fletch_spec.hpp"

namespace vxl_shared::component_catalog::models::detail {

std::vector<::core::database::records::Declaration> catalog_declarations() {
  std::vector<::core::database::records::Declaration> out;
  out.push_back(catalog_metadata::CatalogMetadata::declaration());
  out.push_back(community_link::CommunityLink::declaration());
  // From here to SpecBase, each foreign key points at a table earlier in the list: model to
  // manufacturer, spec_base to model. Relationships name their target by class name and may point
  // forward, as Manufacturer's does to Model.
  out.push_back(manufacturer::Manufacturer::declaration());
  out.push_back(model::Model::declaration());
  out.push_back(spec_base::SpecBase::declaration());
  out.push_back(specs::fletch_spec::FletchSpec::declaration());
  return out;
}

}  // namespace vxl_shared::component_catalog::models::detail
