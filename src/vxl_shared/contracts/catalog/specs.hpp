#pragma once

// The specification contracts of the ten component kinds: for each kind a
// base schema (the shape of one specification, plain measurements with
// fixed bounds; the read contracts derive from it) and a Create form (a new
// specification, measurements given as numbers or lenient text and each
// held to the catalog validation policy found in the validation context).
//
// The pattern of every kind:
// - The base schema derives from `SpecBaseSchema` (unknown keys refused) and
//   narrows `component_type` in place to a one-member literal with that
//   member as default: the member or its text is stored as the member,
//   anything else is `literal_error` "Input should be <ComponentType.POINT:
//   'point'>". Its own fields follow; every record lists `component_type`,
//   `mdl_uid`, then the kind's fields in base-schema order, whatever the
//   order of the re-declarations.
// - Base measurements are lax floats: `ge 0` lets +inf pass and refuses NaN;
//   the shaft's diameters are also finite, its `gpi` greater than 0.
// - The Create form derives from its base schema, refuses unknown keys and
//   re-declares the ranged measurements, each replaced whole (the shaft's
//   Create `gpi` loses `gt 0`, the wrap's Create `length_in` its default).
//   A ranged measurement is parsed by `parse_float` (commas removed: "12,5"
//   is 125.0; bad text "Value error, could not convert string to float:
//   'abc'"), type-checked (null or blank on a required field is
//   `float_type`), then checked by `in_policy_range` against the policy
//   under "validation_policy" in the context ("Missing validation context
//   for 'Weight'.", "Missing or malformed validation policy for 'Weight'.",
//   "400.0 is out of range [0.0, 350.0] for field 'Weight'."); an entry
//   shows the raw input, the record stores the parsed float. Null passes
//   without a context; since every Create form has a required measurement,
//   none validates without one.
// - `fit_size` (points, weights and the four shaft-fitted kinds) is strict
//   text or null, then `normalize_fit_size`; `shaft` is `normalize_shaft`
//   ("Shaft designation is required"), `width` trimmed and lower-cased with
//   blank stored as "unknown". Validators run in field order.
//
// Records are plain values; the checks read only the run's context, so any
// number of threads may validate at once.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/validation/tools.hpp"

namespace vxl_shared::contracts::catalog::specs {

namespace vschema = ::core::utils::validation;
using ::vxl_shared::contracts::catalog::base::SpecBaseSchema;
using ::vxl_shared::core::enums::ComponentType;

namespace detail {

using Policy = ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;
namespace tools = ::vxl_shared::core::validation::tools;
using ::vxl_shared::contracts::catalog::validation::policy_limit;

inline constexpr auto length_in_check = tools::in_policy_range<Policy>(
    &policy_limit<&Policy::min_length_in>, &policy_limit<&Policy::max_length_in>, "Overall Length");
inline constexpr auto weight_gr_check = tools::in_policy_range<Policy>(
    &policy_limit<&Policy::min_weight_gr>, &policy_limit<&Policy::max_weight_gr>, "Weight");
inline constexpr auto center_of_gravity_check =
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_center_of_gravity>,
                                   &policy_limit<&Policy::max_center_of_gravity>, "Center of Gravity");
inline constexpr auto external_length_in_check =
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_external_length_in>,
                                   &policy_limit<&Policy::max_external_length_in>, "External Length");
inline constexpr auto weight_loc_in_check = tools::in_policy_range<Policy>(
    &policy_limit<&Policy::min_weight_loc_in>, &policy_limit<&Policy::max_weight_loc_in>, "Weight Location");
inline constexpr auto gpi_check =
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_gpi>, &policy_limit<&Policy::max_gpi>, "Shaft GPI");

// A ranged measurement: the parsed float, then its policy check.
template <class Check>
constexpr auto ranged(Check check) {
  return vschema::then(tools::ParsedFloat, check);
}
template <class Check>
constexpr auto optional_ranged(Check check) {
  return vschema::then(tools::OptionalParsedFloat, check);
}

std::optional<std::string> validate_fit_size(std::optional<std::string> value);
std::string validate_width(std::string v);
std::string validate_shaft(std::string value);

// `component_type` narrowed to one kind, defaulting to it.
template <class R>
constexpr auto kind_field(ComponentType kind) {
  return vschema::field("component_type", &R::component_type, vschema::literal(kind)).default_value(kind);
}
// Strict text or null, normalised.
template <class R>
constexpr auto fit_size_field() {
  return vschema::field("fit_size", &R::fit_size).strict().after(&validate_fit_size).default_none();
}

// The four shaft-fitted kinds share one field list; point adapters alone
// have `weight_loc_in`.
template <class R>
constexpr auto shaft_fitted_base_fields(ComponentType kind) {
  auto head = std::tuple{fit_size_field<R>(), kind_field<R>(kind)};
  auto tail = std::tuple{vschema::field("external_length_in", &R::external_length_in).ge(0.0).default_none(),
                         vschema::field("weight_gr", &R::weight_gr).ge(0.0),
                         vschema::field("center_of_gravity_in", &R::center_of_gravity_in).default_none(),
                         vschema::field("shaft", &R::shaft), vschema::field_validator("shaft", &validate_shaft)};
  if constexpr (requires { &R::weight_loc_in; })
    return std::tuple_cat(SpecBaseSchema::fields(), head,
                          std::tuple{vschema::field("weight_loc_in", &R::weight_loc_in).default_none()}, tail);
  else
    return std::tuple_cat(SpecBaseSchema::fields(), head, tail);
}
template <class R>
constexpr auto shaft_fitted_create_fields() {
  auto common = std::tuple{
      vschema::field("external_length_in", &R::external_length_in, optional_ranged(external_length_in_check))
          .default_none(),
      vschema::field("weight_gr", &R::weight_gr, ranged(weight_gr_check)),
      vschema::field("center_of_gravity_in", &R::center_of_gravity_in, optional_ranged(center_of_gravity_check))
          .default_none()};
  if constexpr (requires { &R::weight_loc_in; })
    return std::tuple_cat(
        std::tuple{
            vschema::field("weight_loc_in", &R::weight_loc_in, optional_ranged(weight_loc_in_check)).default_none()},
        common);
  else
    return common;
}

// Every Create form refuses unknown keys once more, and sets nothing else.
inline constexpr vschema::Config create_config{.extra = vschema::Extra::forbid};

}  // namespace detail

// ---------------------------------------------------------------------------
// Shaft.
struct ShaftSpecBaseSchema : vschema::Model<ShaftSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "ShaftSpecBaseSchema";
  ::core::utils::value::BigInt spine;
  double gpi = 0;
  std::optional<double> inner_diameter;
  std::optional<double> outer_diameter;
  static constexpr auto fields() {
    using R = ShaftSpecBaseSchema;
    return std::tuple_cat(
        SpecBaseSchema::fields(),
        std::tuple{detail::kind_field<R>(ComponentType::SHAFT), vschema::field("spine", &R::spine),
                   vschema::field("gpi", &R::gpi).gt(0.0),
                   vschema::field("inner_diameter", &R::inner_diameter).ge(0.0).allow_inf_nan(false).default_none(),
                   vschema::field("outer_diameter", &R::outer_diameter).ge(0.0).allow_inf_nan(false).default_none()});
  }
};

struct ShaftSpecCreate : vschema::Model<ShaftSpecCreate, ShaftSpecBaseSchema> {
  static constexpr std::string_view model_name = "ShaftSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = ShaftSpecCreate;
    namespace tools = detail::tools;
    return std::tuple_cat(
        ShaftSpecBaseSchema::fields(),
        std::tuple{vschema::field("gpi", &R::gpi, detail::ranged(detail::gpi_check)),
                   vschema::field("inner_diameter", &R::inner_diameter, tools::OptionalNonNegativeParsedFloat)
                       .default_none(),
                   vschema::field("outer_diameter", &R::outer_diameter, tools::OptionalNonNegativeParsedFloat)
                       .default_none()});
  }
};

// ---------------------------------------------------------------------------
// Fletching.
struct FletchSpecBaseSchema : vschema::Model<FletchSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "FletchSpecBaseSchema";
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = FletchSpecBaseSchema;
    return std::tuple_cat(SpecBaseSchema::fields(),
                          std::tuple{detail::kind_field<R>(ComponentType::FLETCHING),
                                     vschema::field("length_in", &R::length_in).ge(0.0).default_none(),
                                     vschema::field("weight_gr", &R::weight_gr).ge(0.0),
                                     vschema::field("center_of_gravity_in", &R::center_of_gravity_in).default_none()});
  }
};

struct FletchSpecCreate : vschema::Model<FletchSpecCreate, FletchSpecBaseSchema> {
  static constexpr std::string_view model_name = "FletchSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = FletchSpecCreate;
    return std::tuple_cat(
        FletchSpecBaseSchema::fields(),
        std::tuple{
            vschema::field("length_in", &R::length_in, detail::optional_ranged(detail::length_in_check)).default_none(),
            vschema::field("weight_gr", &R::weight_gr, detail::ranged(detail::weight_gr_check)),
            vschema::field("center_of_gravity_in", &R::center_of_gravity_in,
                           detail::optional_ranged(detail::center_of_gravity_check))
                .default_none()});
  }
};

// ---------------------------------------------------------------------------
// Point: `fit_size` is declared before `component_type` is narrowed, which
// moves nothing.
struct PointSpecBaseSchema : vschema::Model<PointSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "PointSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> weight_loc_in;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = PointSpecBaseSchema;
    return std::tuple_cat(
        SpecBaseSchema::fields(),
        std::tuple{detail::fit_size_field<R>(), detail::kind_field<R>(ComponentType::POINT),
                   vschema::field("weight_loc_in", &R::weight_loc_in).default_none(),
                   vschema::field("external_length_in", &R::external_length_in).ge(0.0).default_none(),
                   vschema::field("weight_gr", &R::weight_gr).ge(0.0),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in).default_none()});
  }
};

// Re-declares `external_length_in` before `weight_loc_in`; the order stays the base's.
struct PointSpecCreate : vschema::Model<PointSpecCreate, PointSpecBaseSchema> {
  static constexpr std::string_view model_name = "PointSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = PointSpecCreate;
    return std::tuple_cat(
        PointSpecBaseSchema::fields(),
        std::tuple{vschema::field("external_length_in", &R::external_length_in,
                                  detail::optional_ranged(detail::external_length_in_check))
                       .default_none(),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::optional_ranged(detail::weight_loc_in_check))
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::ranged(detail::weight_gr_check)),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in,
                                  detail::optional_ranged(detail::center_of_gravity_check))
                       .default_none()});
  }
};

// ---------------------------------------------------------------------------
// Nock.
struct NockSpecBaseSchema : vschema::Model<NockSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "NockSpecBaseSchema";
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = NockSpecBaseSchema;
    return std::tuple_cat(SpecBaseSchema::fields(),
                          std::tuple{detail::kind_field<R>(ComponentType::NOCK),
                                     vschema::field("external_length_in", &R::external_length_in).ge(0.0).default_none(),
                                     vschema::field("weight_gr", &R::weight_gr).ge(0.0),
                                     vschema::field("center_of_gravity_in", &R::center_of_gravity_in).default_none()});
  }
};

struct NockSpecCreate : vschema::Model<NockSpecCreate, NockSpecBaseSchema> {
  static constexpr std::string_view model_name = "NockSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = NockSpecCreate;
    return std::tuple_cat(NockSpecBaseSchema::fields(), std::tuple{vschema::field("external_length_in", &R::external_length_in,
                                                                                  detail::optional_ranged(detail::external_length_in_check))
                                                                       .default_none(),
                                                                   vschema::field("weight_gr", &R::weight_gr, detail::ranged(detail::weight_gr_check)),
                                                                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in,
                                                                                  detail::optional_ranged(detail::center_of_gravity_check))
                                                                       .default_none()});
  }
};

// ---------------------------------------------------------------------------
// Weight: `fit_size` first, like the point.
struct WeightSpecBaseSchema : vschema::Model<WeightSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "WeightSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = WeightSpecBaseSchema;
    return std::tuple_cat(SpecBaseSchema::fields(),
                          std::tuple{detail::fit_size_field<R>(), detail::kind_field<R>(ComponentType::WEIGHT),
                                     vschema::field("length_in", &R::length_in).ge(0.0).default_none(),
                                     vschema::field("weight_gr", &R::weight_gr).ge(0.0),
                                     vschema::field("center_of_gravity_in", &R::center_of_gravity_in).default_none()});
  }
};

struct WeightSpecCreate : vschema::Model<WeightSpecCreate, WeightSpecBaseSchema> {
  static constexpr std::string_view model_name = "WeightSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = WeightSpecCreate;
    return std::tuple_cat(
        WeightSpecBaseSchema::fields(),
        std::tuple{
            vschema::field("length_in", &R::length_in, detail::optional_ranged(detail::length_in_check)).default_none(),
            vschema::field("weight_gr", &R::weight_gr, detail::ranged(detail::weight_gr_check)),
            vschema::field("center_of_gravity_in", &R::center_of_gravity_in,
                           detail::optional_ranged(detail::center_of_gravity_check))
                .default_none()});
  }
};

// ---------------------------------------------------------------------------
// Wrap: the Create form's `length_in` is required.
struct WrapSpecBaseSchema : vschema::Model<WrapSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "WrapSpecBaseSchema";
  double length_in = 0;
  double weight_gr = 0;
  std::string width;
  static constexpr auto fields() {
    using R = WrapSpecBaseSchema;
    return std::tuple_cat(SpecBaseSchema::fields(),
                          std::tuple{detail::kind_field<R>(ComponentType::WRAP),
                                     vschema::field("length_in", &R::length_in).ge(0.0).default_value(0.0),
                                     vschema::field("weight_gr", &R::weight_gr).ge(0.0), vschema::field("width", &R::width),
                                     vschema::field_validator("width", &detail::validate_width)});
  }
};

struct WrapSpecCreate : vschema::Model<WrapSpecCreate, WrapSpecBaseSchema> {
  static constexpr std::string_view model_name = "WrapSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    using R = WrapSpecCreate;
    return std::tuple_cat(WrapSpecBaseSchema::fields(),
                          std::tuple{vschema::field("length_in", &R::length_in, detail::ranged(detail::length_in_check)),
                                     vschema::field("weight_gr", &R::weight_gr, detail::ranged(detail::weight_gr_check))});
  }
};

// ---------------------------------------------------------------------------
// The shaft-fitted kinds.
struct NockBushingSpecBaseSchema : vschema::Model<NockBushingSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "NockBushingSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    return detail::shaft_fitted_base_fields<NockBushingSpecBaseSchema>(ComponentType::NOCK_BUSHING);
  }
};
struct NockBushingSpecCreate : vschema::Model<NockBushingSpecCreate, NockBushingSpecBaseSchema> {
  static constexpr std::string_view model_name = "NockBushingSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    return std::tuple_cat(NockBushingSpecBaseSchema::fields(), detail::shaft_fitted_create_fields<NockBushingSpecCreate>());
  }
};

struct PointAdapterSpecBaseSchema : vschema::Model<PointAdapterSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "PointAdapterSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> weight_loc_in;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    return detail::shaft_fitted_base_fields<PointAdapterSpecBaseSchema>(ComponentType::POINT_ADAPTER);
  }
};
struct PointAdapterSpecCreate : vschema::Model<PointAdapterSpecCreate, PointAdapterSpecBaseSchema> {
  static constexpr std::string_view model_name = "PointAdapterSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    return std::tuple_cat(PointAdapterSpecBaseSchema::fields(), detail::shaft_fitted_create_fields<PointAdapterSpecCreate>());
  }
};

struct FrontCollarSpecBaseSchema : vschema::Model<FrontCollarSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "FrontCollarSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    return detail::shaft_fitted_base_fields<FrontCollarSpecBaseSchema>(ComponentType::FRONT_COLLAR);
  }
};
struct FrontCollarSpecCreate : vschema::Model<FrontCollarSpecCreate, FrontCollarSpecBaseSchema> {
  static constexpr std::string_view model_name = "FrontCollarSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    return std::tuple_cat(FrontCollarSpecBaseSchema::fields(), detail::shaft_fitted_create_fields<FrontCollarSpecCreate>());
  }
};

struct NockCollarSpecBaseSchema : vschema::Model<NockCollarSpecBaseSchema, SpecBaseSchema> {
  static constexpr std::string_view model_name = "NockCollarSpecBaseSchema";
  std::optional<std::string> fit_size;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    return detail::shaft_fitted_base_fields<NockCollarSpecBaseSchema>(ComponentType::NOCK_COLLAR);
  }
};
struct NockCollarSpecCreate : vschema::Model<NockCollarSpecCreate, NockCollarSpecBaseSchema> {
  static constexpr std::string_view model_name = "NockCollarSpecCreate";
  static constexpr vschema::Config config = detail::create_config;
  static constexpr auto fields() {
    return std::tuple_cat(NockCollarSpecBaseSchema::fields(), detail::shaft_fitted_create_fields<NockCollarSpecCreate>());
  }
};

}  // namespace vxl_shared::contracts::catalog::specs

// These records are instantiated once, in specs.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::ShaftSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::ShaftSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::FletchSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::FletchSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::PointSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::PointSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::WeightSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::WeightSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::WrapSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::WrapSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockBushingSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockBushingSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::PointAdapterSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::PointAdapterSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::FrontCollarSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::FrontCollarSpecCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockCollarSpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::specs::NockCollarSpecCreate);
