#pragma once

// The shared package's front: its version text and the shared names that
// code outside the package takes from here, the very entities of their
// modules. So far, in this order: the help-link contracts of
// vxl_shared::desktop (`HelpLinkCapability`, `HelpLinkStatus`,
// `HelpLinkRequest`, `HelpLinkResponse`); the shared core's runs: `to_jsonable`,
// `canonical_json_str`, `canonical_json_bytes`, `canonical_json_hash`,
// `canonicalize_measurement_fields`, `canonical_measurement_json_str`,
// `canonical_measurement_json_bytes`, `canonical_measurement_json_hash`,
// `sha256_bytes`, `string_normalize`, `to_enum_ci`, `to_enum`, `to_bool`,
// `signing_string`; `NAMING`, `DbAttributesLike`, `WEIGHT_MULTIPLIER`,
// `LENGTH_MULTIPLIER`, `ScaledIntFloat`, `UuidV7Blob`, `uuid7`,
// `import_all_models`, `make_saenum`, `UidMixin`, `UpdatedAtMixin`,
// `SoftDeleteMixin`, `AsDictMixin`, `ReprMixin`; `ComponentType`,
// `MEASUREMENT_FIELD_NAMES`, `MEASUREMENT_PRECISIONS` (here
// `measurement_precisions()`), `MeasurementKind`, `MeasurementPrecision`,
// `canonicalize_measurement`, `canonicalize_measurement_for_json`,
// `decimal_places_from_multiplier`, `measurement_kind_for_field`; `IntRange`,
// `FloatRange`, `ParsedFloat`, `OptionalParsedFloat`, `ParsedInt`,
// `OptionalParsedInt`, `ParsedBool`, `OptionalParsedBool`, `in_policy_range`.
// `COMPONENT_TYPE_LABELS` and `OptionalNonNegativeParsedFloat` are offered
// by vxl_shared/core.hpp only. Last, from the submission contracts:
// `V3_SUBMISSION_CONTRACT_VERSION`, `V3SubmissionCreateRequest` (version 3's
// package) and `serialize_submission_create_request` (the entry points).
// Including it registers and computes nothing.

#include <string_view>

#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"
#include "vxl_shared/core.hpp"
#include "vxl_shared/desktop.hpp"

namespace vxl_shared {

// The package version text.
inline constexpr std::string_view VERSION = "2.1.0";

using desktop::HelpLinkCapability;
using desktop::HelpLinkStatus;
using desktop::HelpLinkRequest;
using desktop::HelpLinkResponse;

using core::to_jsonable;
using core::canonical_json_str;
using core::canonical_json_bytes;
using core::canonical_json_hash;
using core::canonicalize_measurement_fields;
using core::canonical_measurement_json_str;
using core::canonical_measurement_json_bytes;
using core::canonical_measurement_json_hash;
using core::sha256_bytes;
using core::string_normalize;
using core::to_enum_ci;
using core::to_enum;
using core::to_bool;
using core::signing_string;

using core::NAMING;
using core::DbAttributesLike;
using core::WEIGHT_MULTIPLIER;
using core::LENGTH_MULTIPLIER;
using core::ScaledIntFloat;
using core::UuidV7Blob;
using core::uuid7;
using core::import_all_models;
using core::make_saenum;
using core::UidMixin;
using core::UpdatedAtMixin;
using core::SoftDeleteMixin;
using core::AsDictMixin;
using core::ReprMixin;

using core::ComponentType;
using core::MEASUREMENT_FIELD_NAMES;
using core::measurement_precisions;
using core::MeasurementKind;
using core::MeasurementPrecision;
using core::canonicalize_measurement;
using core::canonicalize_measurement_for_json;
using core::decimal_places_from_multiplier;
using core::measurement_kind_for_field;

using core::IntRange;
using core::FloatRange;
using core::ParsedFloat;
using core::OptionalParsedFloat;
using core::ParsedInt;
using core::OptionalParsedInt;
using core::ParsedBool;
using core::OptionalParsedBool;
using core::in_policy_range;

using contracts::submissions::versions::v3::V3_SUBMISSION_CONTRACT_VERSION;
using contracts::submissions::versions::v3::V3SubmissionCreateRequest;
using contracts::submissions::validation_entrypoints::serialize_submission_create_request;

}  // namespace vxl_shared
