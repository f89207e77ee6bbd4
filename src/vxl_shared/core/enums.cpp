/*
 * Finds component types by value, name or dynamic value through linear searches of one constant
 * table, and builds the dynamic enumeration and its label mapping on first use. The enumeration's
 * members are added in table order, so a member index is also a table index; `from_value` and
 * `to_value` both depend on that.
 */
#include "vxl_shared/core/enums.hpp"

#include <string>
#include <utility>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/repr.hpp"

namespace vxl_shared::core::enums {

namespace pv = ::core::utils::value;
namespace utils = ::core::utils;

const std::array<ComponentType, 10>& all() noexcept {
  static constexpr std::array<ComponentType, 10> kinds = [] {
    std::array<ComponentType, 10> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = COMPONENT_TYPES[i].kind;
    return out;
  }();
  return kinds;
}

namespace {
[[noreturn]] void throw_not_valid(const pv::Value& v) {
  throw utils::ValueError(pv::repr(v) + " is not a valid ComponentType");
}
}  // namespace

ComponentType from_value(std::string_view text) {
  for (const auto& e : COMPONENT_TYPES)
    if (e.value == text) return e.kind;
  throw_not_valid(pv::Value(text));
}

ComponentType from_value(const pv::Value& v) {
  const auto& type = component_type_enum();
  // Comparing addresses identifies the type because `component_type_enum` returns the same object
  // on each call.
  if (v.is_enum() && v.as_enum().type == &type) return COMPONENT_TYPES[v.as_enum().index].kind;
  // Texts and members of other enumerations are looked up by value; other kinds go straight to the
  // error.
  if (v.is_text() || v.is_enum()) {
    if (auto index = type.find_value(v)) return COMPONENT_TYPES[*index].kind;
  }
  throw_not_valid(v);
}

ComponentType from_name(std::string_view member_name) {
  for (const auto& e : COMPONENT_TYPES)
    if (e.name == member_name) return e.kind;
  throw utils::KeyError(utils::py_repr(member_name));
}

const pv::EnumType& component_type_enum() {
  // A function-local static is initialised once even under concurrent first calls, and its address
  // stays fixed for the members that point to it.
  static const pv::EnumType type = [] {
    std::vector<std::pair<std::string, pv::Value>> members;
    for (const auto& e : COMPONENT_TYPES) members.emplace_back(std::string(e.name), pv::Value(e.value));
    return pv::EnumType("ComponentType", pv::EnumBase::str_enum, std::move(members),
                           "Primary component types used in arrow building.");
  }();
  return type;
}

pv::Value to_value(ComponentType kind) {
  // The enumerator's number serves as the member index, so enumerators must be numbered from zero
  // in table order.
  return pv::Value(pv::EnumMember{&component_type_enum(), static_cast<std::size_t>(kind)});
}

const pv::Value& component_type_labels() {
  static const pv::Value labels = [] {
    pv::Dict d;
    for (const auto& l : COMPONENT_TYPE_LABELS) d.set(to_value(l.kind), pv::Value(l.label));
    // The mapping proxy gives callers a read-only view of the shared labels.
    return pv::Value::mappingproxy(std::move(d));
  }();
  return labels;
}

}  // namespace vxl_shared::core::enums
