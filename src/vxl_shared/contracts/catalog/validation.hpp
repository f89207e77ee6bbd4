#pragma once

// The limits that the measurement fields of catalog specs must respect:
// the twelve limit keys (`ComponentCatalogValidationKey`), their default
// values, the policy value record that carries one set of limits through a
// validation (`CatalogValidationPolicy`, found by the spec Create forms in
// the validation context), the spec fields an update may change, each
// ranged spec field's pair of limit keys, and the default range of each
// measurement as a `FloatRange`. Nothing here checks a value.
//
// A key is a string enumeration member: in the dynamic value model it is
// equal to its value text ("max__gpi") and hashes as it, so the mappings
// keyed by members are found by the plain texts too. Key values have two
// underscores after "min"/"max", policy field names one; the
// centre-of-gravity keys end in "center_of_gravity" while the spec field is
// `center_of_gravity_in`. One table (`POLICY_FIELDS`) pairs each key with its
// policy field, in key order, which is also the policy's field order.
//
// The policy is a frozen value record of the dynamic model: its twelve
// doubles are fixed at construction (positional, or by name through
// `CatalogValidationPolicy::Fields`, all required), nothing is checked (a
// minimum above its maximum is accepted), it compares equal to a policy of
// the same type with equal fields, hashes by its fields and prints as
// "CatalogValidationPolicy(min_weight_gr=0.0, max_weight_gr=350.0, ...)".
// Types derived from it count as policies wherever a policy is looked for.
//
// Everything is constant or a pure function: any number of threads may use
// it. The collections are built once, on first use, and never change.
// Nothing here throws but std::bad_alloc.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/validation/enums.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/core/validation/ranges.hpp"

namespace vxl_shared::contracts::catalog::validation {

enum class ComponentCatalogValidationKey : std::uint8_t {
  MIN__WEIGHT_GR,
  MAX__WEIGHT_GR,
  MIN__CENTER_OF_GRAVITY,
  MAX__CENTER_OF_GRAVITY,
  MIN__LENGTH_IN,
  MAX__LENGTH_IN,
  MIN__EXTERNAL_LENGTH_IN,
  MAX__EXTERNAL_LENGTH_IN,
  MIN__WEIGHT_LOC_IN,
  MAX__WEIGHT_LOC_IN,
  MIN__GPI,
  MAX__GPI,
};

}  // namespace vxl_shared::contracts::catalog::validation

template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::catalog::validation::ComponentCatalogValidationKey> {
  using E = vxl_shared::contracts::catalog::validation::ComponentCatalogValidationKey;
  static constexpr std::string_view name = "ComponentCatalogValidationKey";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{
      StrEnumMember<E>{E::MIN__WEIGHT_GR, "MIN__WEIGHT_GR", "min__weight_gr"},
      StrEnumMember<E>{E::MAX__WEIGHT_GR, "MAX__WEIGHT_GR", "max__weight_gr"},
      StrEnumMember<E>{E::MIN__CENTER_OF_GRAVITY, "MIN__CENTER_OF_GRAVITY", "min__center_of_gravity"},
      StrEnumMember<E>{E::MAX__CENTER_OF_GRAVITY, "MAX__CENTER_OF_GRAVITY", "max__center_of_gravity"},
      StrEnumMember<E>{E::MIN__LENGTH_IN, "MIN__LENGTH_IN", "min__length_in"},
      StrEnumMember<E>{E::MAX__LENGTH_IN, "MAX__LENGTH_IN", "max__length_in"},
      StrEnumMember<E>{E::MIN__EXTERNAL_LENGTH_IN, "MIN__EXTERNAL_LENGTH_IN", "min__external_length_in"},
      StrEnumMember<E>{E::MAX__EXTERNAL_LENGTH_IN, "MAX__EXTERNAL_LENGTH_IN", "max__external_length_in"},
      StrEnumMember<E>{E::MIN__WEIGHT_LOC_IN, "MIN__WEIGHT_LOC_IN", "min__weight_loc_in"},
      StrEnumMember<E>{E::MAX__WEIGHT_LOC_IN, "MAX__WEIGHT_LOC_IN", "max__weight_loc_in"},
      StrEnumMember<E>{E::MIN__GPI, "MIN__GPI", "min__gpi"},
      StrEnumMember<E>{E::MAX__GPI, "MAX__GPI", "max__gpi"},
  };
};

namespace vxl_shared::contracts::catalog::validation {

// The key's value text: "max__gpi".
constexpr std::string_view value(ComponentCatalogValidationKey key) noexcept {
  return ::core::utils::validation::enum_text(key);
}
// The member as a dynamic value (equal to its text).
::core::utils::value::Value to_value(ComponentCatalogValidationKey key);
// The twelve keys in declaration order.
const std::array<ComponentCatalogValidationKey, 12>& all_keys() noexcept;

class CatalogValidationPolicy : public ::core::utils::value::Object {
 public:
  // Construction by name: every field must be named, in field order
  //   CatalogValidationPolicy({.min_weight_gr = 0.0, ..., .max_gpi = 20.0})
  // (a field left out does not compile).
  struct Limit {
    double v;
    constexpr Limit(double x) noexcept : v(x) {}  // NOLINT: implicit by design
  };
  struct Fields {
    Limit min_weight_gr;
    Limit max_weight_gr;
    Limit min_center_of_gravity;
    Limit max_center_of_gravity;
    Limit min_length_in;
    Limit max_length_in;
    Limit min_external_length_in;
    Limit max_external_length_in;
    Limit min_weight_loc_in;
    Limit max_weight_loc_in;
    Limit min_gpi;
    Limit max_gpi;
  };

  CatalogValidationPolicy(double min_weight_gr, double max_weight_gr, double min_center_of_gravity,
                          double max_center_of_gravity, double min_length_in, double max_length_in,
                          double min_external_length_in, double max_external_length_in, double min_weight_loc_in,
                          double max_weight_loc_in, double min_gpi, double max_gpi) noexcept;
  explicit CatalogValidationPolicy(const Fields& f) noexcept;
  // The twelve limits in field (and key) order.
  explicit CatalogValidationPolicy(const std::array<double, 12>& limits) noexcept;

  double min_weight_gr() const noexcept { return limits_[0]; }
  double max_weight_gr() const noexcept { return limits_[1]; }
  double min_center_of_gravity() const noexcept { return limits_[2]; }
  double max_center_of_gravity() const noexcept { return limits_[3]; }
  double min_length_in() const noexcept { return limits_[4]; }
  double max_length_in() const noexcept { return limits_[5]; }
  double min_external_length_in() const noexcept { return limits_[6]; }
  double max_external_length_in() const noexcept { return limits_[7]; }
  double min_weight_loc_in() const noexcept { return limits_[8]; }
  double max_weight_loc_in() const noexcept { return limits_[9]; }
  double min_gpi() const noexcept { return limits_[10]; }
  double max_gpi() const noexcept { return limits_[11]; }
  // The limit of one key.
  double limit(ComponentCatalogValidationKey key) const noexcept { return limits_[static_cast<std::size_t>(key)]; }

  // A new mapping keyed by the twelve key members, in key order, each value
  // the matching field as the policy holds it.
  ::core::utils::value::Dict to_validation_limits() const;

  // value::Object: a frozen value record.
  std::string type_name() const override { return "CatalogValidationPolicy"; }
  ::core::utils::value::ObjectKind object_kind() const override {
    return ::core::utils::value::ObjectKind::value_record;
  }
  std::vector<std::pair<std::string, ::core::utils::value::Value>> field_items() const override;
  std::optional<::core::utils::value::Value> get_attribute(std::string_view name) const override;
  // Equal to a policy of the very same type whose twelve fields are equal.
  bool equals(const ::core::utils::value::Object& other) const override;
  std::optional<std::size_t> hash() const override;

  // Equality as `equals`.
  friend bool operator==(const CatalogValidationPolicy& a, const CatalogValidationPolicy& b) { return a.equals(b); }

 private:
  std::array<double, 12> limits_;
};

// One key with its policy field and its default.
struct PolicyField {
  ComponentCatalogValidationKey key;
  std::string_view field;
  double (CatalogValidationPolicy::*get)() const noexcept;
  double default_limit;
};

// The one table of keys, policy fields and defaults, in key order.
inline constexpr std::array<PolicyField, 12> POLICY_FIELDS{{
    {ComponentCatalogValidationKey::MIN__WEIGHT_GR, "min_weight_gr", &CatalogValidationPolicy::min_weight_gr, 0.0},
    {ComponentCatalogValidationKey::MAX__WEIGHT_GR, "max_weight_gr", &CatalogValidationPolicy::max_weight_gr, 350.0},
    {ComponentCatalogValidationKey::MIN__CENTER_OF_GRAVITY, "min_center_of_gravity",
     &CatalogValidationPolicy::min_center_of_gravity, -5.0},
    {ComponentCatalogValidationKey::MAX__CENTER_OF_GRAVITY, "max_center_of_gravity",
     &CatalogValidationPolicy::max_center_of_gravity, 5.0},
    {ComponentCatalogValidationKey::MIN__LENGTH_IN, "min_length_in", &CatalogValidationPolicy::min_length_in, 0.0},
    {ComponentCatalogValidationKey::MAX__LENGTH_IN, "max_length_in", &CatalogValidationPolicy::max_length_in, 10.0},
    {ComponentCatalogValidationKey::MIN__EXTERNAL_LENGTH_IN, "min_external_length_in",
     &CatalogValidationPolicy::min_external_length_in, 0.0},
    {ComponentCatalogValidationKey::MAX__EXTERNAL_LENGTH_IN, "max_external_length_in",
     &CatalogValidationPolicy::max_external_length_in, 10.0},
    {ComponentCatalogValidationKey::MIN__WEIGHT_LOC_IN, "min_weight_loc_in", &CatalogValidationPolicy::min_weight_loc_in,
     -3.0},
    {ComponentCatalogValidationKey::MAX__WEIGHT_LOC_IN, "max_weight_loc_in", &CatalogValidationPolicy::max_weight_loc_in,
     1.0},
    {ComponentCatalogValidationKey::MIN__GPI, "min_gpi", &CatalogValidationPolicy::min_gpi, 3.0},
    {ComponentCatalogValidationKey::MAX__GPI, "max_gpi", &CatalogValidationPolicy::max_gpi, 20.0},
}};

// A policy limit as the dynamic value that `in_policy_range` compares.
template <double (CatalogValidationPolicy::*Get)() const noexcept>
::core::utils::value::Value policy_limit(const CatalogValidationPolicy& policy) {
  return ::core::utils::value::Value((policy.*Get)());
}

// The default limits: a read-only mapping keyed by the twelve key members,
// in key order, every value a float ("max__gpi" and MAX__GPI both find 20.0).
const ::core::utils::value::Value& COMPONENT_CATALOG_VALIDATION_DEFAULTS();

// The spec fields that an update may change: a frozenset of texts (test
// membership; its order means nothing).
const ::core::utils::value::Value& UPDATABLE_SPEC_FIELDS();

// Each ranged spec field's limit keys, minimum first, in this order.
struct SpecRangeKeys {
  std::string_view field;
  ComponentCatalogValidationKey min_key;
  ComponentCatalogValidationKey max_key;
};
inline constexpr std::array<SpecRangeKeys, 6> SPEC_RANGE_KEYS_BY_FIELD{{
    {"weight_gr", ComponentCatalogValidationKey::MIN__WEIGHT_GR, ComponentCatalogValidationKey::MAX__WEIGHT_GR},
    {"center_of_gravity_in", ComponentCatalogValidationKey::MIN__CENTER_OF_GRAVITY,
     ComponentCatalogValidationKey::MAX__CENTER_OF_GRAVITY},
    {"length_in", ComponentCatalogValidationKey::MIN__LENGTH_IN, ComponentCatalogValidationKey::MAX__LENGTH_IN},
    {"external_length_in", ComponentCatalogValidationKey::MIN__EXTERNAL_LENGTH_IN,
     ComponentCatalogValidationKey::MAX__EXTERNAL_LENGTH_IN},
    {"weight_loc_in", ComponentCatalogValidationKey::MIN__WEIGHT_LOC_IN,
     ComponentCatalogValidationKey::MAX__WEIGHT_LOC_IN},
    {"gpi", ComponentCatalogValidationKey::MIN__GPI, ComponentCatalogValidationKey::MAX__GPI},
}};

// The default range of each measurement, read from
// COMPONENT_CATALOG_VALIDATION_DEFAULTS on every call.
::vxl_shared::core::validation::ranges::FloatRange weight_gr_range();
::vxl_shared::core::validation::ranges::FloatRange center_of_gravity_range();
::vxl_shared::core::validation::ranges::FloatRange length_in_range();
::vxl_shared::core::validation::ranges::FloatRange external_length_in_range();
::vxl_shared::core::validation::ranges::FloatRange weight_loc_in_range();
::vxl_shared::core::validation::ranges::FloatRange gpi_range();

}  // namespace vxl_shared::contracts::catalog::validation
