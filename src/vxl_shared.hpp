#pragma once

// The shared package's front: its version text and the shared names that
// code outside the package takes from here, the very entities of their
// modules, in this order: from vxl_shared::catalog_submissions the
// canonical submission contracts (`SpecCreate`, `SpecItem`,
// `SubmissionItemDto`, `ManufacturerItem`, `ModelItem`,
// `SubmissionItemBase`, `SubmissionCreateRequest`, `SubmissionResponse`,
// `SubmissionStatus`); the help-link contracts of
// vxl_shared::desktop (`HelpLinkCapability`, `HelpLinkStatus`,
// `HelpLinkRequest`, `HelpLinkResponse`); from vxl_shared::component_catalog
// `CatalogSpecData`, `ComponentCatalogDbAttributes`, `CatalogEntityType`,
// `CommunityLinkState`, `upgrade_to_head`, `get_alembic_config` (the catalog
// database's, not the desktop databases'),
// `get_create_spec_dto_by_component_type`; the catalog records, each
// followed by its contracts from vxl_shared::contracts (`CatalogBase`,
// `CatalogMetadata`; `Model`, `ModelBaseSchema`, `ModelCreate`, `ModelRead`;
// likewise `CommunityLink` and `Manufacturer`; `SpecBase`, `SpecBaseSchema`;
// then the ten kinds from `ShaftSpec` to `NockCollarSpec`); the catalog
// validation policy from vxl_shared::component_catalog
// (`COMPONENT_CATALOG_VALIDATION_DEFAULTS` ... `CatalogValidationPolicy`,
// without `weight_loc_in_range`); the shared core's runs: `to_jsonable`,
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

#include "vxl_shared/catalog_submissions.hpp"
#include "vxl_shared/component_catalog.hpp"
#include "vxl_shared/contracts.hpp"
#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"
#include "vxl_shared/core.hpp"
#include "vxl_shared/desktop.hpp"

namespace vxl_shared {

// The package version text.
inline constexpr std::string_view VERSION = "2.1.0";

using catalog_submissions::SpecCreate;
using catalog_submissions::SpecItem;
using catalog_submissions::SubmissionItemDto;
using catalog_submissions::ManufacturerItem;
using catalog_submissions::ModelItem;
using catalog_submissions::SubmissionItemBase;
using catalog_submissions::SubmissionCreateRequest;
using catalog_submissions::SubmissionResponse;
using catalog_submissions::SubmissionStatus;

using desktop::HelpLinkCapability;
using desktop::HelpLinkStatus;
using desktop::HelpLinkRequest;
using desktop::HelpLinkResponse;

using component_catalog::CatalogSpecData;
using component_catalog::ComponentCatalogDbAttributes;
using component_catalog::CatalogEntityType;
using component_catalog::CommunityLinkState;
using component_catalog::upgrade_to_head;
using component_catalog::get_alembic_config;
using component_catalog::get_create_spec_dto_by_component_type;

using component_catalog::CatalogBase;
using component_catalog::CatalogMetadata;
using component_catalog::Model;
using contracts::ModelBaseSchema;
using contracts::ModelCreate;
using contracts::ModelRead;
using component_catalog::CommunityLink;
using contracts::CommunityLinkBaseSchema;
using contracts::CommunityLinkCreate;
using contracts::CommunityLinkRead;
using component_catalog::Manufacturer;
using contracts::ManufacturerBaseSchema;
using contracts::ManufacturerCreate;
using contracts::ManufacturerRead;
using component_catalog::SpecBase;
using contracts::SpecBaseSchema;
using component_catalog::ShaftSpec;
using contracts::ShaftSpecBaseSchema;
using contracts::ShaftSpecCreate;
using contracts::ShaftSpecRead;
using component_catalog::FletchSpec;
using contracts::FletchSpecBaseSchema;
using contracts::FletchSpecCreate;
using contracts::FletchSpecRead;
using component_catalog::WeightSpec;
using contracts::WeightSpecBaseSchema;
using contracts::WeightSpecCreate;
using contracts::WeightSpecRead;
using component_catalog::WrapSpec;
using contracts::WrapSpecBaseSchema;
using contracts::WrapSpecCreate;
using contracts::WrapSpecRead;
using component_catalog::PointSpec;
using contracts::PointSpecBaseSchema;
using contracts::PointSpecCreate;
using contracts::PointSpecRead;
using component_catalog::PointAdapterSpec;
using contracts::PointAdapterSpecBaseSchema;
using contracts::PointAdapterSpecCreate;
using contracts::PointAdapterSpecRead;
using component_catalog::NockSpec;
using contracts::NockSpecBaseSchema;
using contracts::NockSpecCreate;
using contracts::NockSpecRead;
using component_catalog::NockBushingSpec;
using contracts::NockBushingSpecBaseSchema;
using contracts::NockBushingSpecCreate;
using contracts::NockBushingSpecRead;
using component_catalog::FrontCollarSpec;
using contracts::FrontCollarSpecBaseSchema;
using contracts::FrontCollarSpecCreate;
using contracts::FrontCollarSpecRead;
using component_catalog::NockCollarSpec;
using contracts::NockCollarSpecBaseSchema;
using contracts::NockCollarSpecCreate;
using contracts::NockCollarSpecRead;

using component_catalog::COMPONENT_CATALOG_VALIDATION_DEFAULTS;
using component_catalog::ComponentCatalogValidationKey;
using component_catalog::SPEC_RANGE_KEYS_BY_FIELD;
using component_catalog::UPDATABLE_SPEC_FIELDS;
using component_catalog::center_of_gravity_range;
using component_catalog::external_length_in_range;
using component_catalog::gpi_range;
using component_catalog::length_in_range;
using component_catalog::weight_gr_range;
using component_catalog::CatalogValidationPolicy;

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
