#pragma once

// The whole shared core, in this order: `to_jsonable`, `canonical_json_str`,
// `canonical_json_bytes`, `canonical_json_hash`,
// `canonicalize_measurement_fields`, `canonical_measurement_json_str`,
// `canonical_measurement_json_bytes`, `canonical_measurement_json_hash`,
// `sha256_bytes`, `string_normalize`, `to_enum_ci`, `to_enum`, `to_bool`,
// `signing_string`, `NAMING`, `DbAttributesLike`, `WEIGHT_MULTIPLIER`,
// `LENGTH_MULTIPLIER`, `ScaledIntFloat`, `UuidV7Blob`, `uuid7`,
// `import_all_models`, `make_saenum`, `UidMixin`, `UpdatedAtMixin`,
// `SoftDeleteMixin`, `AsDictMixin`, `ReprMixin`, `ComponentType`,
// `COMPONENT_TYPE_LABELS`, `MEASUREMENT_FIELD_NAMES`,
// `MEASUREMENT_PRECISIONS` (here `measurement_precisions()`),
// `MeasurementKind`, `MeasurementPrecision`, `canonicalize_measurement`,
// `canonicalize_measurement_for_json`, `decimal_places_from_multiplier`,
// `measurement_kind_for_field`, `FloatRange`, `IntRange`, `ParsedFloat`,
// `OptionalParsedFloat`, `OptionalNonNegativeParsedFloat`, `ParsedInt`,
// `OptionalParsedInt`, `ParsedBool`, `OptionalParsedBool`, `in_policy_range`:
// the very entities of their modules. Including it registers and computes
// nothing.

#include "vxl_shared/core/database.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/measurements.hpp"
#include "vxl_shared/core/tools.hpp"
#include "vxl_shared/core/validation.hpp"

namespace vxl_shared::core {

using tools::to_jsonable;
using tools::canonical_json_str;
using tools::canonical_json_bytes;
using tools::canonical_json_hash;
using tools::canonicalize_measurement_fields;
using tools::canonical_measurement_json_str;
using tools::canonical_measurement_json_bytes;
using tools::canonical_measurement_json_hash;
using tools::sha256_bytes;
using tools::string_normalize;
using tools::to_enum_ci;
using tools::to_enum;
using tools::to_bool;
using tools::signing_string;
using database::NAMING;
using database::DbAttributesLike;
using database::WEIGHT_MULTIPLIER;
using database::LENGTH_MULTIPLIER;
using database::ScaledIntFloat;
using database::UuidV7Blob;
using database::uuid7;
using database::import_all_models;
using database::make_saenum;
using database::UidMixin;
using database::UpdatedAtMixin;
using database::SoftDeleteMixin;
using database::AsDictMixin;
using database::ReprMixin;
using enums::ComponentType;
using enums::COMPONENT_TYPE_LABELS;
using measurements::MEASUREMENT_FIELD_NAMES;
using measurements::measurement_precisions;
using measurements::MeasurementKind;
using measurements::MeasurementPrecision;
using measurements::canonicalize_measurement;
using measurements::canonicalize_measurement_for_json;
using measurements::decimal_places_from_multiplier;
using measurements::measurement_kind_for_field;
using validation::FloatRange;
using validation::IntRange;
using validation::ParsedFloat;
using validation::OptionalParsedFloat;
using validation::OptionalNonNegativeParsedFloat;
using validation::ParsedInt;
using validation::OptionalParsedInt;
using validation::ParsedBool;
using validation::OptionalParsedBool;
using validation::in_policy_range;

}  // namespace vxl_shared::core
