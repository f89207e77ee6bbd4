#pragma once

// The Read forms of the catalog: the validated record of one stored row,
// for manufacturers, models, community links and the ten spec kinds. Each
// derives from its base schema and adds the row's identity:
// - `ManufacturerRead`: `name`, `uid`, `normalized_name`;
// - `ModelRead`: `component_type`, `model`, `mfr_uid` (required here), `uid`,
//   `normalized_model`;
// - `CommunityLinkRead`: the ten link fields, `created_at`, `updated_at`
//   (any date-time, its zone or its absence kept);
// - each spec Read form: its base schema's fields with `mdl_uid` required in
//   its second place, then `uid`.
// The re-declared parent keys keep the base's optional member (so a Read
// form read through its base shows the key) and refuse null and absence:
// null is `uuid_type` "UUID input should be a string, bytes or UUID
// object". The normalised names are plain required texts, taken as given.
//
// A Read form validates from a mapping (`model_validate`: manufacturer,
// model and link drop unknown keys, the spec forms refuse them) or from an
// object's attributes (`model_validate_attributes`: only the declared
// fields are read; an absent attribute is `missing` with the object as
// input). No Read form reads a validation context: a stored measurement
// outside the catalog policy validates.
//
// Records are plain values: validation throws one ValidationError holding
// every entry. Any number of threads may validate at once.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"

namespace vxl_shared::contracts::catalog::read {

namespace vschema = ::core::utils::validation;

namespace detail {

// A UUID that must be given, held in the base's optional member.
inline constexpr auto kRequiredUuid = vschema::required_of(vschema::UuidSchema{});

// A spec Read form's own fields: `mdl_uid` required in place, `uid` last.
template <class R>
constexpr auto spec_read_fields() {
  return std::tuple{
      vschema::field("mdl_uid", &base::SpecBaseSchema::mdl_uid, kRequiredUuid),
      vschema::field("uid", &R::uid)};
}

}  // namespace detail

struct ManufacturerRead : vschema::Model<ManufacturerRead, base::ManufacturerBaseSchema> {
  static constexpr std::string_view model_name = "ManufacturerRead";
  ::core::utils::value::Uuid uid{};
  std::string normalized_name;
  static constexpr auto fields() {
    using R = ManufacturerRead;
    return std::tuple_cat(base::ManufacturerBaseSchema::fields(),
                          std::tuple{vschema::field("uid", &R::uid), vschema::field("normalized_name", &R::normalized_name)});
  }
};

struct ModelRead : vschema::Model<ModelRead, base::ModelBaseSchema> {
  static constexpr std::string_view model_name = "ModelRead";
  ::core::utils::value::Uuid uid{};
  std::string normalized_model;
  static constexpr auto fields() {
    using R = ModelRead;
    return std::tuple_cat(
        base::ModelBaseSchema::fields(),
        std::tuple{vschema::field("mfr_uid", &base::ModelBaseSchema::mfr_uid, detail::kRequiredUuid),
                   vschema::field("uid", &R::uid), vschema::field("normalized_model", &R::normalized_model)});
  }
};

struct CommunityLinkRead : vschema::Model<CommunityLinkRead, base::CommunityLinkBaseSchema> {
  static constexpr std::string_view model_name = "CommunityLinkRead";
  ::core::utils::value::DateTime created_at{};
  ::core::utils::value::DateTime updated_at{};
  static constexpr auto fields() {
    using R = CommunityLinkRead;
    return std::tuple_cat(base::CommunityLinkBaseSchema::fields(),
                          std::tuple{vschema::field("created_at", &R::created_at),
                                     vschema::field("updated_at", &R::updated_at)});
  }
};

#define VXL_SPEC_READ_FORM(Name, BaseSchema)                                                        \
  struct Name : vschema::Model<Name, specs::BaseSchema> {                                           \
    static constexpr std::string_view model_name = #Name;                                           \
    ::core::utils::value::Uuid uid{};                                                               \
    static constexpr auto fields() {                                                                \
      return std::tuple_cat(specs::BaseSchema::fields(), detail::spec_read_fields<Name>());         \
    }                                                                                               \
  }

VXL_SPEC_READ_FORM(ShaftSpecRead, ShaftSpecBaseSchema);
VXL_SPEC_READ_FORM(FletchSpecRead, FletchSpecBaseSchema);
VXL_SPEC_READ_FORM(PointSpecRead, PointSpecBaseSchema);
VXL_SPEC_READ_FORM(NockSpecRead, NockSpecBaseSchema);
VXL_SPEC_READ_FORM(WeightSpecRead, WeightSpecBaseSchema);
VXL_SPEC_READ_FORM(WrapSpecRead, WrapSpecBaseSchema);
VXL_SPEC_READ_FORM(NockBushingSpecRead, NockBushingSpecBaseSchema);
VXL_SPEC_READ_FORM(PointAdapterSpecRead, PointAdapterSpecBaseSchema);
VXL_SPEC_READ_FORM(FrontCollarSpecRead, FrontCollarSpecBaseSchema);
VXL_SPEC_READ_FORM(NockCollarSpecRead, NockCollarSpecBaseSchema);

#undef VXL_SPEC_READ_FORM

}  // namespace vxl_shared::contracts::catalog::read

// These records are instantiated once, in read.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::read::ManufacturerRead);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::read::ModelRead);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::read::CommunityLinkRead);
