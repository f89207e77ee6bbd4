#pragma once

// The create contract that validates a new spec of a component kind: one
// entry per kind, each the create contract that stands beside the kind's
// record in the mapping table of `dto_mappings` (`ShaftSpecCreate` for
// "shaft").
//
// The table is built once, on first use (a function-local static, so
// thread-safe), and never changes; any number of threads may call.
//
// Named after its operation, the module defines it in the tools namespace
// itself (a namespace of the same name could not stand beside it); the
// reference type it returns, `CreateDtoType`, is `CatalogDtoClass` of
// `dto_mappings`.
//
// Throws: the kind's overload nothing (every kind has an entry). The text
// overload matches a kind's value text exactly, neither trimmed nor
// case-folded, and member names are no values: any other text ("SHAFT",
// "Shaft", "shaft ", "") raises ValueError "No Create DTO registered for
// component type: " followed by the text as passed, whose cause is the
// KeyError of the missing entry.

#include <string_view>

#include "vxl_shared/component_catalog/tools/detail/class_reference.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::component_catalog::tools {

detail::CreateDtoType get_create_spec_dto_by_component_type(::vxl_shared::core::enums::ComponentType component_type);
detail::CreateDtoType get_create_spec_dto_by_component_type(std::string_view component_type);

}  // namespace vxl_shared::component_catalog::tools
