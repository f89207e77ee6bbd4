/*
 * Finds the create contract for a component kind, given as enumerator or as value text, by
 * scanning one shared table of ten pairs. Both overloads read the same table, so they cannot
 * disagree about a kind, and both end in `throw_missing` when no pair matches.
 */
#include "vxl_shared/component_catalog/tools/get_create_spec_dto_by_component_type.hpp"

#include <array>
#include <exception>
#include <string>
#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"

namespace vxl_shared::component_catalog::tools {

namespace {

using ::vxl_shared::core::enums::ComponentType;
namespace specs = ::vxl_shared::contracts::catalog::specs;

using detail::CreateDtoType;
using Entry = std::pair<ComponentType, CreateDtoType>;

// The order of the pairs does not affect a result, as each kind appears once. The references equal
// those `dto_mappings` holds for the same classes, so a result can be used there as a key.
const std::array<Entry, 10>& create_spec_dto_by_component() {
  static const std::array<Entry, 10> table{{
      {ComponentType::SHAFT, CreateDtoType::of<specs::ShaftSpecCreate>()},
      {ComponentType::FLETCHING, CreateDtoType::of<specs::FletchSpecCreate>()},
      {ComponentType::WEIGHT, CreateDtoType::of<specs::WeightSpecCreate>()},
      {ComponentType::WRAP, CreateDtoType::of<specs::WrapSpecCreate>()},
      {ComponentType::POINT, CreateDtoType::of<specs::PointSpecCreate>()},
      {ComponentType::POINT_ADAPTER, CreateDtoType::of<specs::PointAdapterSpecCreate>()},
      {ComponentType::NOCK, CreateDtoType::of<specs::NockSpecCreate>()},
      {ComponentType::NOCK_BUSHING, CreateDtoType::of<specs::NockBushingSpecCreate>()},
      {ComponentType::FRONT_COLLAR, CreateDtoType::of<specs::FrontCollarSpecCreate>()},
      {ComponentType::NOCK_COLLAR, CreateDtoType::of<specs::NockCollarSpecCreate>()},
  }};
  return table;
}

// Being `[[noreturn]]`, it lets both overloads end without a return value. The message carries the
// text raw, while the cause carries its `py_repr` form.
[[noreturn]] void throw_missing(std::string_view text) {
  ::core::utils::ValueError error("No Create DTO registered for component type: " + std::string(text));
  error.set_cause(std::make_exception_ptr(::core::utils::KeyError(::core::utils::py_repr(text))));
  throw error;
}

}  // namespace

// A value outside the enumeration is reported by its number: a cast from 99 gives a message ending
// in "99".
CreateDtoType get_create_spec_dto_by_component_type(ComponentType component_type) {
  for (const auto& [kind, dto] : create_spec_dto_by_component())
    if (kind == component_type) return dto;
  // Only a value outside the enumeration gets here.
  throw_missing(std::to_string(static_cast<int>(component_type)));
}

// Compares with the text `value` gives for each kind, so no separate list of texts has to be kept
// in step.
CreateDtoType get_create_spec_dto_by_component_type(std::string_view component_type) {
  for (const auto& [kind, dto] : create_spec_dto_by_component())
    if (::vxl_shared::core::enums::value(kind) == component_type) return dto;
  throw_missing(component_type);
}

}  // namespace vxl_shared::component_catalog::tools
