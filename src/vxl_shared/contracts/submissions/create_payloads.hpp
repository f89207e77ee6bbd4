#pragma once

// The strict create payloads of a catalog submission: one record per
// catalog Create form, derived from it and differing in one respect only,
// the parent identifier, which is required here.
//
// - `ManufacturerSubmissionCreate` keeps `ManufacturerCreate` unchanged:
//   `name`, then the computed `normalized_name`.
// - `ModelSubmissionCreate` re-declares `mfr_uid` in its inherited third
//   place: a UUID (any form the validation layer reads: upper case, braces,
//   no hyphens), no default, null refused.
// - The ten spec payloads re-declare `mdl_uid` in its inherited second place
//   the same way; every other field, its order, numeric parsing, policy
//   range, `fit_size` / `shaft` / `width` normalisation and the
//   `component_type` literal come from the spec Create form.
// Absent parent identifier: `missing`; null or not a UUID: `uuid_type` /
// `uuid_parsing`. Inside a submission these identifiers are the
// `client_entity_uid` of sibling items; whether such an item exists is the
// request's check, not the payload's.
//
// Every payload refuses unknown keys (`extra_forbidden`, one per key, after
// every field entry, in input order); `normalized_name` / `normalized_model`
// are output only, refused as input even when equal to the computed value.
// The spec payloads read the catalog validation policy from the validation
// context (their required measurement fails without one: "Missing
// validation context for 'Weight'."); manufacturer and model payloads need
// no context. The parent member stays the Create form's optional, so C++
// code may empty it after validation (validation never leaves it empty).
//
// Records are plain values (core/utils/validation/record.hpp): validation
// returns a complete record or throws one ValidationError holding every
// entry. Any number of threads may validate at once.
//
// Public names, in the module's order: FrontCollarSpecSubmissionCreate,
// ManufacturerSubmissionCreate, ModelSubmissionCreate,
// NockBushingSpecSubmissionCreate, NockSpecSubmissionCreate,
// PointAdapterSpecSubmissionCreate, PointSpecSubmissionCreate,
// NockCollarSpecSubmissionCreate, ShaftSpecSubmissionCreate,
// FletchSpecSubmissionCreate, WeightSpecSubmissionCreate,
// WrapSpecSubmissionCreate.

#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/create.hpp"

namespace vxl_shared::contracts::submissions::create_payloads {

namespace vschema = ::core::utils::validation;
namespace create = ::vxl_shared::contracts::catalog::create;

namespace detail {

inline constexpr vschema::Config kStrict{.extra = vschema::Extra::forbid};
inline constexpr auto kRequiredUuid = vschema::required_of(vschema::UuidSchema{});

// A spec Create form with `mdl_uid` required in place.
template <class Self, class Create>
struct SpecPayload : vschema::Model<Self, Create> {
  static constexpr vschema::Config config = kStrict;
  static constexpr auto fields() {
    return std::tuple_cat(Create::fields(), std::tuple{vschema::field(
                                                "mdl_uid", &::vxl_shared::contracts::catalog::base::SpecBaseSchema::mdl_uid,
                                                kRequiredUuid)});
  }
};

}  // namespace detail

// "Strict manufacturer create payload accepted by public submissions."
struct ManufacturerSubmissionCreate : vschema::Model<ManufacturerSubmissionCreate, create::ManufacturerCreate> {
  static constexpr std::string_view model_name = "ManufacturerSubmissionCreate";
  static constexpr vschema::Config config = detail::kStrict;
  static constexpr auto fields() { return create::ManufacturerCreate::fields(); }
};

// "Strict model create payload accepted by public submissions."
struct ModelSubmissionCreate : vschema::Model<ModelSubmissionCreate, create::ModelCreate> {
  static constexpr std::string_view model_name = "ModelSubmissionCreate";
  static constexpr vschema::Config config = detail::kStrict;
  static constexpr auto fields() {
    return std::tuple_cat(create::ModelCreate::fields(),
                          std::tuple{vschema::field("mfr_uid", &::vxl_shared::contracts::catalog::base::ModelBaseSchema::mfr_uid,
                                                    detail::kRequiredUuid)});
  }
};

// "Strict shaft spec create payload accepted by public submissions."
struct ShaftSpecSubmissionCreate : detail::SpecPayload<ShaftSpecSubmissionCreate, create::ShaftSpecCreate> {
  static constexpr std::string_view model_name = "ShaftSpecSubmissionCreate";
};

// "Strict fletch spec create payload accepted by public submissions."
struct FletchSpecSubmissionCreate : detail::SpecPayload<FletchSpecSubmissionCreate, create::FletchSpecCreate> {
  static constexpr std::string_view model_name = "FletchSpecSubmissionCreate";
};

// "Strict point spec create payload accepted by public submissions."
struct PointSpecSubmissionCreate : detail::SpecPayload<PointSpecSubmissionCreate, create::PointSpecCreate> {
  static constexpr std::string_view model_name = "PointSpecSubmissionCreate";
};

// "Strict nock spec create payload accepted by public submissions."
struct NockSpecSubmissionCreate : detail::SpecPayload<NockSpecSubmissionCreate, create::NockSpecCreate> {
  static constexpr std::string_view model_name = "NockSpecSubmissionCreate";
};

// "Strict weight spec create payload accepted by public submissions."
struct WeightSpecSubmissionCreate : detail::SpecPayload<WeightSpecSubmissionCreate, create::WeightSpecCreate> {
  static constexpr std::string_view model_name = "WeightSpecSubmissionCreate";
};

// "Strict wrap spec create payload accepted by public submissions."
struct WrapSpecSubmissionCreate : detail::SpecPayload<WrapSpecSubmissionCreate, create::WrapSpecCreate> {
  static constexpr std::string_view model_name = "WrapSpecSubmissionCreate";
};

// "Strict nock bushing spec create payload accepted by public submissions."
struct NockBushingSpecSubmissionCreate
    : detail::SpecPayload<NockBushingSpecSubmissionCreate, create::NockBushingSpecCreate> {
  static constexpr std::string_view model_name = "NockBushingSpecSubmissionCreate";
};

// "Strict point adapter spec create payload accepted by public submissions."
struct PointAdapterSpecSubmissionCreate
    : detail::SpecPayload<PointAdapterSpecSubmissionCreate, create::PointAdapterSpecCreate> {
  static constexpr std::string_view model_name = "PointAdapterSpecSubmissionCreate";
};

// "Strict front collar spec create payload accepted by public submissions."
struct FrontCollarSpecSubmissionCreate
    : detail::SpecPayload<FrontCollarSpecSubmissionCreate, create::FrontCollarSpecCreate> {
  static constexpr std::string_view model_name = "FrontCollarSpecSubmissionCreate";
};

// "Strict nock collar spec create payload accepted by public submissions."
struct NockCollarSpecSubmissionCreate
    : detail::SpecPayload<NockCollarSpecSubmissionCreate, create::NockCollarSpecCreate> {
  static constexpr std::string_view model_name = "NockCollarSpecSubmissionCreate";
};

}  // namespace vxl_shared::contracts::submissions::create_payloads

// These records are instantiated once, in create_payloads.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::ModelSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::create_payloads::NockCollarSpecSubmissionCreate);
