#pragma once

// Pure catalog enum contracts: `CatalogEntityType` (which kind of local
// catalog entity a link or submission names), `CommunityLinkState` (how far
// a community link has come) and `ComponentCatalogDbAttributes` (catalog
// attributes by their database column names).
//
// Each is a C++ `enum class` with one constexpr table (`str_enum_traits`);
// in the dynamic value model a member is a string enumeration member: equal
// to its value text and hashing as it, formatting and serialising as the
// value. Conversion from text matches the values exactly (case and blanks
// count). `ComponentCatalogDbAttributes` is unique: no two members share a
// value, checked at compile time. Everything here is constant; any number of
// threads may use it.
//
// Throws: `enum_from_text` ValueError "'x' is not a valid CatalogEntityType"
// for anything but an exact value text.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/utils/validation/enums.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::contracts::catalog::enums {

enum class CatalogEntityType : std::uint8_t { manufacturer, model, spec };

enum class CommunityLinkState : std::uint8_t { unlinked, pending_submission, linked, rejected, conflict, possible_match };

enum class ComponentCatalogDbAttributes : std::uint8_t {
  UID,
  MANUFACTURER_UID,
  MANUFACTURER,
  NORMALIZED_MFR,
  MODEL_UID,
  COMPONENT_TYPE,
  MODEL,
  NORMALIZED_MODEL,
  SPEC_UID,
  LENGTH,
  WEIGHT_LOC,
  EXTERNAL_LENGTH,
  WEIGHT,
  CENTER_OF_GRAVITY,
  SHAFT,
  WIDTH,
  SPINE,
  OUTER_DIAMETER,
  INNER_DIAMETER,
  GRAINS_PER_INCH,
  DELETED_AT,
};

// The value text of a member ("length_in" for LENGTH).
std::string_view value(CatalogEntityType e) noexcept;
std::string_view value(CommunityLinkState e) noexcept;
std::string_view value(ComponentCatalogDbAttributes e) noexcept;

// The dynamic descriptions, found by argument-dependent lookup (make_saenum).
const ::core::utils::value::EnumType& describe(CatalogEntityType);
const ::core::utils::value::EnumType& describe(CommunityLinkState);
const ::core::utils::value::EnumType& describe(ComponentCatalogDbAttributes);

}  // namespace vxl_shared::contracts::catalog::enums

template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::catalog::enums::CatalogEntityType> {
  using E = vxl_shared::contracts::catalog::enums::CatalogEntityType;
  static constexpr std::string_view name = "CatalogEntityType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{StrEnumMember<E>{E::manufacturer, "manufacturer", "manufacturer"},
                                      StrEnumMember<E>{E::model, "model", "model"},
                                      StrEnumMember<E>{E::spec, "spec", "spec"}};
};

template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::catalog::enums::CommunityLinkState> {
  using E = vxl_shared::contracts::catalog::enums::CommunityLinkState;
  static constexpr std::string_view name = "CommunityLinkState";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{
      StrEnumMember<E>{E::unlinked, "unlinked", "unlinked"},
      StrEnumMember<E>{E::pending_submission, "pending_submission", "pending_submission"},
      StrEnumMember<E>{E::linked, "linked", "linked"},
      StrEnumMember<E>{E::rejected, "rejected", "rejected"},
      StrEnumMember<E>{E::conflict, "conflict", "conflict"},
      StrEnumMember<E>{E::possible_match, "possible_match", "possible_match"}};
};

template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::catalog::enums::ComponentCatalogDbAttributes> {
  using E = vxl_shared::contracts::catalog::enums::ComponentCatalogDbAttributes;
  static constexpr std::string_view name = "ComponentCatalogDbAttributes";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{
      StrEnumMember<E>{E::UID, "UID", "uid"},
      StrEnumMember<E>{E::MANUFACTURER_UID, "MANUFACTURER_UID", "mfr_uid"},
      StrEnumMember<E>{E::MANUFACTURER, "MANUFACTURER", "manufacturer"},
      StrEnumMember<E>{E::NORMALIZED_MFR, "NORMALIZED_MFR", "normalized_mfr"},
      StrEnumMember<E>{E::MODEL_UID, "MODEL_UID", "mdl_uid"},
      StrEnumMember<E>{E::COMPONENT_TYPE, "COMPONENT_TYPE", "component_type"},
      StrEnumMember<E>{E::MODEL, "MODEL", "model"},
      StrEnumMember<E>{E::NORMALIZED_MODEL, "NORMALIZED_MODEL", "normalized_model"},
      StrEnumMember<E>{E::SPEC_UID, "SPEC_UID", "spec_uid"},
      StrEnumMember<E>{E::LENGTH, "LENGTH", "length_in"},
      StrEnumMember<E>{E::WEIGHT_LOC, "WEIGHT_LOC", "weight_loc_in"},
      StrEnumMember<E>{E::EXTERNAL_LENGTH, "EXTERNAL_LENGTH", "external_length_in"},
      StrEnumMember<E>{E::WEIGHT, "WEIGHT", "weight_gr"},
      StrEnumMember<E>{E::CENTER_OF_GRAVITY, "CENTER_OF_GRAVITY", "center_of_gravity_in"},
      StrEnumMember<E>{E::SHAFT, "SHAFT", "shaft"},
      StrEnumMember<E>{E::WIDTH, "WIDTH", "width"},
      StrEnumMember<E>{E::SPINE, "SPINE", "spine"},
      StrEnumMember<E>{E::OUTER_DIAMETER, "OUTER_DIAMETER", "outer_diameter"},
      StrEnumMember<E>{E::INNER_DIAMETER, "INNER_DIAMETER", "inner_diameter"},
      StrEnumMember<E>{E::GRAINS_PER_INCH, "GRAINS_PER_INCH", "gpi"},
      StrEnumMember<E>{E::DELETED_AT, "DELETED_AT", "deleted_at"}};
};
