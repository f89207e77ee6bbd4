#pragma once

// Measurement fields and their canonical precision: each field's unit, the
// integer scale at which the catalog stores it, the decimal places that scale
// implies, and the canonical decimal of a value (quantized half up to those
// places, no negative zero), as a decimal or as fixed-point text. One
// measurement gives one text whether it came as an integer, a float (read
// through its shortest repr: 2.675 gives 2.68 grains), text (the decimal
// grammar: blanks around, underscores anywhere, any script's digits) or a
// decimal.
//
// Quantizing uses the default decimal context (28 digits): a result beyond
// it raises decimal::InvalidOperation (1e24 inches), which passes unchanged.
// Everything here is constant or pure; any number of threads may use it.
//
// Throws (the messages are part of the behaviour):
// - decimal_places_from_multiplier: TypeError "multiplier must be int, got
//   <type>" (bool and float too), ValueError "multiplier must be > 0, got
//   <n>", "multiplier must be a power of 10, got <n>".
// - canonicalize_measurement(_for_json): TypeError "measurement value must be
//   int, float, str, or Decimal" for a bool, the same with ", got <type>"
//   for other kinds; ValueError "invalid measurement value: <repr>" (cause:
//   the parse failure), "measurement value must be finite, got <repr>";
//   decimal::InvalidOperation beyond 28 digits.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/utils/decimal.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::measurements {

using ::core::utils::decimal::Decimal;

// The measurement fields, a plain enumeration ("Physical measurement fields
// with a canonical persisted precision."): a member is not its text.
enum class MeasurementKind : std::uint8_t {
  WEIGHT_GR,
  GPI,
  LENGTH_IN,
  EXTERNAL_LENGTH_IN,
  WEIGHT_LOC_IN,
  CENTER_OF_GRAVITY_IN,
  INNER_DIAMETER,
  OUTER_DIAMETER,
};

struct MeasurementKindEntry {
  MeasurementKind kind;
  std::string_view name;   // "GPI"
  std::string_view value;  // "gpi"
};

inline constexpr std::array<MeasurementKindEntry, 8> MEASUREMENT_KINDS{{
    {MeasurementKind::WEIGHT_GR, "WEIGHT_GR", "weight_gr"},
    {MeasurementKind::GPI, "GPI", "gpi"},
    {MeasurementKind::LENGTH_IN, "LENGTH_IN", "length_in"},
    {MeasurementKind::EXTERNAL_LENGTH_IN, "EXTERNAL_LENGTH_IN", "external_length_in"},
    {MeasurementKind::WEIGHT_LOC_IN, "WEIGHT_LOC_IN", "weight_loc_in"},
    {MeasurementKind::CENTER_OF_GRAVITY_IN, "CENTER_OF_GRAVITY_IN", "center_of_gravity_in"},
    {MeasurementKind::INNER_DIAMETER, "INNER_DIAMETER", "inner_diameter"},
    {MeasurementKind::OUTER_DIAMETER, "OUTER_DIAMETER", "outer_diameter"},
}};

// The field names, one per kind, in the enumeration's order.
inline constexpr std::array<std::string_view, 8> MEASUREMENT_FIELD_NAMES = [] {
  std::array<std::string_view, 8> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = MEASUREMENT_KINDS[i].value;
  return names;
}();

constexpr std::string_view value(MeasurementKind kind) noexcept {
  return MEASUREMENT_KINDS[static_cast<std::size_t>(kind)].value;
}
constexpr std::string_view name(MeasurementKind kind) noexcept {
  return MEASUREMENT_KINDS[static_cast<std::size_t>(kind)].name;
}

// The plain enumeration "MeasurementKind" of the dynamic model (str() gives
// "MeasurementKind.GPI", JSON the value).
const ::core::utils::value::EnumType& measurement_kind_enum();
::core::utils::value::Value to_value(MeasurementKind kind);
// MEASUREMENT_FIELD_NAMES as a frozenset of texts.
const ::core::utils::value::Value& measurement_field_names();

// The places a power-of-ten scale implies: 1 gives 0, 10000 gives 4.
int decimal_places_from_multiplier(const ::core::utils::value::Value& multiplier);
int decimal_places_from_multiplier(std::int64_t multiplier);

// "Canonical unit, scaled-int multiplier, and rounding for a measurement."
// An immutable value record; equal when all four fields are.
struct MeasurementPrecision {
  std::string unit;
  std::int64_t multiplier = 0;
  std::int64_t decimal_places = 0;
  std::string rounding = "ROUND_HALF_UP";

  // The checked constructor: places from decimal_places_from_multiplier,
  // whose errors pass unchanged.
  static MeasurementPrecision from_multiplier(std::string unit, std::int64_t multiplier);
  // Coefficient 1, exponent -decimal_places: 0.0001 for four places.
  Decimal quantum() const;

  friend bool operator==(const MeasurementPrecision&, const MeasurementPrecision&) = default;
};

// The record as a value record of the dynamic model: fields unit,
// multiplier, decimal_places, rounding; attribute quantum; hashable.
::core::utils::value::Value to_value(const MeasurementPrecision& precision);

// MEASUREMENT_PRECISIONS[kind].
const MeasurementPrecision& precision(MeasurementKind kind);
// MEASUREMENT_PRECISIONS as a read-only dict keyed by the members.
const ::core::utils::value::Value& measurement_precisions();

// The kind whose value is the field name, else nullopt; never throws.
std::optional<MeasurementKind> measurement_kind_for_field(std::string_view field_name) noexcept;
inline std::optional<MeasurementKind> measurement_kind_for_field(const char* field_name) noexcept {
  return measurement_kind_for_field(std::string_view(field_name));
}
inline std::optional<MeasurementKind> measurement_kind_for_field(const std::string& field_name) noexcept {
  return measurement_kind_for_field(std::string_view(field_name));
}
// Over the dynamic model: a member gives itself, text its kind, anything else nullopt.
std::optional<MeasurementKind> measurement_kind_for_field(const ::core::utils::value::Value& field_name);

// The value quantized to its kind's precision (exponent -decimal_places).
Decimal canonicalize_measurement(const ::core::utils::value::Value& v, MeasurementKind kind);
Decimal canonicalize_measurement(double v, MeasurementKind kind);
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
Decimal canonicalize_measurement(T v, MeasurementKind kind) {
  return canonicalize_measurement(::core::utils::value::Value(v), kind);
}
Decimal canonicalize_measurement(std::string_view text, MeasurementKind kind);
Decimal canonicalize_measurement(const char* text, MeasurementKind kind);
Decimal canonicalize_measurement(const Decimal& v, MeasurementKind kind);

// Its fixed-point text: "1.0000", "12.50", "10000000000000000.0000".
std::string canonicalize_measurement_for_json(const ::core::utils::value::Value& v, MeasurementKind kind);
std::string canonicalize_measurement_for_json(double v, MeasurementKind kind);
template <class T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
std::string canonicalize_measurement_for_json(T v, MeasurementKind kind) {
  return canonicalize_measurement_for_json(::core::utils::value::Value(v), kind);
}
std::string canonicalize_measurement_for_json(std::string_view text, MeasurementKind kind);
std::string canonicalize_measurement_for_json(const char* text, MeasurementKind kind);
std::string canonicalize_measurement_for_json(const Decimal& v, MeasurementKind kind);

}  // namespace vxl_shared::core::measurements
