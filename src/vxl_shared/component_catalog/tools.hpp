#pragma once

// The catalog tools: the record and contract mappings and the create
// contract by component kind. Exactly these twelve names, each the very
// entity of its module (`tools/dto_mappings.hpp`,
// `tools/get_create_spec_dto_by_component_type.hpp`, which defines its
// operation in this namespace), in this order.
// Including it defines and computes nothing; threads and errors as each
// module says.

#include "vxl_shared/component_catalog/tools/dto_mappings.hpp"
#include "vxl_shared/component_catalog/tools/get_create_spec_dto_by_component_type.hpp"

namespace vxl_shared::component_catalog::tools {

using dto_mappings::CatalogDtoClass;
using dto_mappings::CatalogOrmClass;
using dto_mappings::get_create_dto_for_base_schema;
using dto_mappings::get_create_dto_for_orm_model;
using dto_mappings::get_create_dto_for_read_dto;
// get_create_spec_dto_by_component_type: tools/get_create_spec_dto_by_component_type.hpp.
using dto_mappings::get_orm_model_for_base_schema;
using dto_mappings::get_orm_model_for_create_dto;
using dto_mappings::get_orm_model_for_read_dto;
using dto_mappings::get_read_dto_for_base_schema;
using dto_mappings::get_read_dto_for_create_dto;
using dto_mappings::get_read_dto_for_orm_model;

}  // namespace vxl_shared::component_catalog::tools
