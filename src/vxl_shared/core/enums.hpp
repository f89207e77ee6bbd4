#pragma once

// The component kinds of an arrow build: `ComponentType`, the one vocabulary
// of kinds that catalog records store, contracts send and tables are keyed
// by, with the labels shown to people.
//
// In C++ a kind is an `enum class` with constexpr tables; `value()` is the
// stored text. In the dynamic value model a kind is a member of a string
// enumeration (`component_type_enum()`): equal to its value text and hashing
// as it, so a dict keyed by members finds entries by the text; str() gives
// the value, repr() "<ComponentType.SHAFT: 'shaft'>". Everything here is
// constant; any number of threads may use it.
//
// Throws: `from_value` ValueError "'Shaft' is not a valid ComponentType" for
// anything but an exact value text (case and blanks count); `from_name`
// KeyError naming the text. Nothing else throws but std::bad_alloc.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <fmt/format.h>

#include "core/utils/validation/enums.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::enums {

enum class ComponentType : std::uint8_t {
  FLETCHING,
  POINT,
  POINT_ADAPTER,
  NOCK,
  NOCK_BUSHING,
  SHAFT,
  FRONT_COLLAR,
  NOCK_COLLAR,
  WRAP,
  WEIGHT,
};

struct ComponentTypeEntry {
  ComponentType kind;
  std::string_view name;   // "POINT_ADAPTER"
  std::string_view value;  // "point_adapter"
  std::string_view label;  // "Point Adapter"
};

// The ten kinds in declaration order.
inline constexpr std::array<ComponentTypeEntry, 10> COMPONENT_TYPES{{
    {ComponentType::FLETCHING, "FLETCHING", "fletching", "Fletching"},
    {ComponentType::POINT, "POINT", "point", "Point"},
    {ComponentType::POINT_ADAPTER, "POINT_ADAPTER", "point_adapter", "Point Adapter"},
    {ComponentType::NOCK, "NOCK", "nock", "Nock"},
    {ComponentType::NOCK_BUSHING, "NOCK_BUSHING", "nock_bushing", "Nock Bushing"},
    {ComponentType::SHAFT, "SHAFT", "shaft", "Shaft"},
    {ComponentType::FRONT_COLLAR, "FRONT_COLLAR", "front_collar", "Front Collar"},
    {ComponentType::NOCK_COLLAR, "NOCK_COLLAR", "nock_collar", "Nock Collar"},
    {ComponentType::WRAP, "WRAP", "wrap", "Wrap"},
    {ComponentType::WEIGHT, "WEIGHT", "weight", "Weight"},
}};

struct ComponentTypeLabel {
  ComponentType kind;
  std::string_view label;
};

// Each kind's label, in declaration order.
inline constexpr std::array<ComponentTypeLabel, 10> COMPONENT_TYPE_LABELS = [] {
  std::array<ComponentTypeLabel, 10> labels{};
  for (std::size_t i = 0; i < COMPONENT_TYPES.size(); ++i)
    labels[i] = {COMPONENT_TYPES[i].kind, COMPONENT_TYPES[i].label};
  return labels;
}();

constexpr const ComponentTypeEntry& entry(ComponentType kind) noexcept {
  return COMPONENT_TYPES[static_cast<std::size_t>(kind)];
}
// The stored text: "point_adapter".
constexpr std::string_view value(ComponentType kind) noexcept { return entry(kind).value; }
// The member name: "POINT_ADAPTER".
constexpr std::string_view name(ComponentType kind) noexcept { return entry(kind).name; }
// COMPONENT_TYPE_LABELS[kind]: "Point Adapter".
constexpr std::string_view label(ComponentType kind) noexcept { return entry(kind).label; }

// The ten kinds in declaration order.
const std::array<ComponentType, 10>& all() noexcept;

// ComponentType(text): the exact value text.
ComponentType from_value(std::string_view text);
inline ComponentType from_value(const char* text) { return from_value(std::string_view(text)); }
// ComponentType(value) over the dynamic model: a member gives itself, an
// equal value text its member; anything else ValueError "<repr> is not a
// valid ComponentType".
ComponentType from_value(const ::core::utils::value::Value& v);
// ComponentType[name]: the exact member name.
ComponentType from_name(std::string_view member_name);

// The string enumeration "ComponentType" of the dynamic model, with its
// description "Primary component types used in arrow building.".
const ::core::utils::value::EnumType& component_type_enum();
// The same, found by argument-dependent lookup (enum_tools::to_enum<ComponentType>).
inline const ::core::utils::value::EnumType& describe(ComponentType) { return component_type_enum(); }
// The member as a dynamic value.
::core::utils::value::Value to_value(ComponentType kind);
// COMPONENT_TYPE_LABELS as a read-only dict keyed by members.
const ::core::utils::value::Value& component_type_labels();

}  // namespace vxl_shared::core::enums

// ComponentType as a field type of the validation layer (its description,
// members and texts).
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::core::enums::ComponentType> {
  static constexpr std::string_view name = "ComponentType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members = [] {
    std::array<StrEnumMember<vxl_shared::core::enums::ComponentType>, 10> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = {vxl_shared::core::enums::COMPONENT_TYPES[i].kind, vxl_shared::core::enums::COMPONENT_TYPES[i].name,
                vxl_shared::core::enums::COMPONENT_TYPES[i].value};
    return out;
  }();
  static const value::EnumType& type() { return vxl_shared::core::enums::component_type_enum(); }
};

// Formats as the value text: fmt::format("{}", ComponentType::SHAFT) is "shaft".
template <>
struct fmt::formatter<vxl_shared::core::enums::ComponentType> : fmt::formatter<std::string_view> {
  template <class FormatContext>
  auto format(vxl_shared::core::enums::ComponentType kind, FormatContext& ctx) const {
    return fmt::formatter<std::string_view>::format(vxl_shared::core::enums::value(kind), ctx);
  }
};
