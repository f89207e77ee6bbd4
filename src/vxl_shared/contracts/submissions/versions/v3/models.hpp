/*
 * Describes every record of one request as a plain struct with a static `fields()` table that
 * binds each key to a member, a value schema and, where needed, a hook from models.cpp. Tables are
 * joined from base to derived with `std::tuple_cat`, so the tuple, not the order of the members,
 * sets the field order. Input goes from the request into its items, where `entity_type` picks the
 * item record, and in a specification item `component_type` then picks the payload. Member
 * initialisers serve records built in C++; defaults for wire input are those declared in the
 * tables.
 */
#pragma once

// Submission contract version 3, the newest frozen wire form of a catalog
// submission and the default target of serialisation: its version constant,
// its two discriminator vocabularies, the manufacturer, model and ten
// specification payloads with their union, the items with their union and
// the complete request.
//
// Every record here declares its own fields; nothing is taken from the
// catalog contracts, the canonical submission records or another version, so
// no internal change can move this wire form. What the records share with
// the rest of the package are the shared foundation's value types
// (`ParsedFloat`, `OptionalParsedFloat`, `OptionalNonNegativeParsedFloat`),
// its range check `in_policy_range` and the `CatalogValidationPolicy` that the
// range checks find under "validation_policy" in the validation context,
// reading its limits anew on every check.
//
// Rules of version 3:
// - Every record refuses unknown keys (`extra_forbidden`), at every level;
//   that is its only setting: records are not frozen, an assignment is not
//   validated. Fields are lax except `fit_size`, strict text or null
//   (12 is `string_type`, never "12").
// - `fit_size` (point, weight and the four shaft-fitted kinds): null stays
//   null; otherwise Python's strip and lower, and "", "-", "?", "n/a", "na",
//   "none", "tbd", "unknown" fail with "Fit size must be a known, nonblank
//   designation".
// - `shaft`: stripped and lower-cased; empty fails with "Shaft is required".
//   `width`: stripped and lower-cased; empty becomes "unknown".
// - Field order (of validation, entries and dumps): the point and weight put
//   `fit_size` before `component_type`; the shaft-fitted kinds put
//   `component_type` after `shaft`, the point adapter then `weight_loc_in`.
// - `submission_contract_version`: the raw value must be exactly an integer
//   (of any size: booleans, floats, texts, null and enumeration members fail
//   with "submission_contract_version must be the integer 3"), then the
//   literal 3 (`literal_error` "Input should be 3"; beyond 64 bits
//   `int_parsing_size`). `items` holds at least one item (`too_short`).
//
// Validation throws one ValidationError holding every entry. Records are
// plain values; the rules read only the run's context, so any number of
// threads may validate at once.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/contracts/submissions/versions/detail/wire_measurements.hpp"
#include "vxl_shared/core/validation/tools.hpp"

namespace vxl_shared::contracts::submissions::versions::v3::models {

// The request reads this constant twice, as member initialiser and as the accepted literal. The
// message in `require_strict_version_three` spells out its own 3, so it does not follow a change
// made here.
inline constexpr std::int64_t V3_SUBMISSION_CONTRACT_VERSION = 3;

// "Component discriminator vocabulary published by submission V3."
enum class V3ComponentType : std::uint8_t {
  // Enumerators are numbered by position, from SHAFT at 0 to NOCK_COLLAR at 9; their texts come
  // from the `members` table below. `V3SpecCreate` lists its payloads in this same order, so a new
  // kind belongs at the same place in all three.
  SHAFT,
  FLETCHING,
  POINT,
  NOCK,
  WEIGHT,
  WRAP,
  NOCK_BUSHING,
  POINT_ADAPTER,
  FRONT_COLLAR,
  NOCK_COLLAR,
};

// "Entity discriminator vocabulary published by submission V3."
enum class V3EntityType : std::uint8_t { MANUFACTURER, MODEL, SPEC };

}  // namespace vxl_shared::contracts::submissions::versions::v3::models

// The template lives in another namespace, which is why the models namespace closes above and
// reopens further down. The specialisation also has to come before the first record that uses the
// enum: C++ does not allow one after the template was implicitly instantiated for that type.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v3::models::V3ComponentType> {
  using E = vxl_shared::contracts::submissions::versions::v3::models::V3ComponentType;
  static constexpr std::string_view name = "V3ComponentType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  // Each row ties an enumerator to its C++ name and its text, such as NOCK_BUSHING to
  // "nock_bushing". The array takes its size from the rows, so the compiler does not report an
  // enumerator without a row; add both together.
  static constexpr std::array members{
      StrEnumMember<E>{E::SHAFT, "SHAFT", "shaft"},
      StrEnumMember<E>{E::FLETCHING, "FLETCHING", "fletching"},
      StrEnumMember<E>{E::POINT, "POINT", "point"},
      StrEnumMember<E>{E::NOCK, "NOCK", "nock"},
      StrEnumMember<E>{E::WEIGHT, "WEIGHT", "weight"},
      StrEnumMember<E>{E::WRAP, "WRAP", "wrap"},
      StrEnumMember<E>{E::NOCK_BUSHING, "NOCK_BUSHING", "nock_bushing"},
      StrEnumMember<E>{E::POINT_ADAPTER, "POINT_ADAPTER", "point_adapter"},
      StrEnumMember<E>{E::FRONT_COLLAR, "FRONT_COLLAR", "front_collar"},
      StrEnumMember<E>{E::NOCK_COLLAR, "NOCK_COLLAR", "nock_collar"},
  };
};

// Placed between the enum and the records for the same reason as the traits of `V3ComponentType`.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v3::models::V3EntityType> {
  using E = vxl_shared::contracts::submissions::versions::v3::models::V3EntityType;
  static constexpr std::string_view name = "V3EntityType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  // These texts are the tags of the item union: `entity_field` ties each item record to one of the
  // three.
  static constexpr std::array members{StrEnumMember<E>{E::MANUFACTURER, "MANUFACTURER", "manufacturer"},
                                      StrEnumMember<E>{E::MODEL, "MODEL", "model"},
                                      StrEnumMember<E>{E::SPEC, "SPEC", "spec"}};
};

namespace vxl_shared::contracts::submissions::versions::v3::models {

namespace vschema = ::core::utils::validation;

namespace detail {

using ::core::utils::value::Uuid;

// The measurement types every version shares: the shared value types and
// one policy range check each.
using namespace ::vxl_shared::contracts::submissions::versions::detail::wire_measurements;

// The field rules of version 3 (ValueError on refusal).
std::optional<std::string> normalize_fit_size(std::optional<std::string> value);
std::string validate_width(std::string value);
std::string validate_shaft(std::string value);
// The raw version unchanged when it is exactly an integer.
::core::utils::value::Value require_strict_version_three(const ::core::utils::value::Value& value);

// Uses `kind` twice, as the only accepted value and as the default, so the two cannot drift apart
// within a table. R is the concrete payload, because each payload declares its own
// `component_type` member. `V3ModelSubmissionCreate` does not use this helper, since its kind is
// free.
template <class R>
constexpr auto kind_field(V3ComponentType kind) {
  return vschema::field("component_type", &R::component_type, vschema::literal(kind)).default_value(kind);
}
// Strictness acts on the incoming value and the hook on the text that results, so a number is
// refused before `normalize_fit_size` could see it. A null default agrees with the hook, which
// hands null back unchanged.
template <class R>
constexpr auto fit_size_field() {
  return vschema::field("fit_size", &R::fit_size).strict().after(&normalize_fit_size).default_none();
}

// The base of every version-3 record: unknown keys are refused.
struct StrictWireModel : vschema::Model<StrictWireModel> {
  // The name given to the schema differs from the C++ name here and in the other bases by a
  // leading underscore; the payloads, items and request use their C++ names unchanged.
  static constexpr std::string_view model_name = "_StrictWireModel";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  // Adds no entries, so records directly below this base start their own tuple and have nothing to
  // concatenate. What they take from here is the configuration.
  static constexpr auto fields() { return std::tuple{}; }
};

// Common start of all ten specification payloads. Each derived table puts this one first, directly
// or through `V3ShaftFitSpecBase`, so `mdl_uid` leads in every one of them.
struct V3SpecBase : vschema::Model<V3SpecBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V3SpecBase";
  Uuid mdl_uid{};
  static constexpr auto fields() { return std::tuple{vschema::field("mdl_uid", &V3SpecBase::mdl_uid)}; }
};

// Shared by the nock bushing, point adapter, front collar and nock collar. It leaves out
// `component_type`, because the accepted literal differs per kind and the key has to follow
// `shaft`; each derived record appends it.
struct V3ShaftFitSpecBase : vschema::Model<V3ShaftFitSpecBase, V3SpecBase> {
  static constexpr std::string_view model_name = "_V3ShaftFitSpecBase";
  std::optional<std::string> fit_size;
  std::optional<double> external_length_in;
  // The zero only gives a C++-built record a defined value. The table declares no default for this
  // key, so zero is not filled in for wire input that leaves it out.
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    using R = V3ShaftFitSpecBase;
    // Yields `mdl_uid`, `fit_size`, `external_length_in`, `weight_gr`, `center_of_gravity_in`,
    // `shaft`. Derived tables append to this tuple, so moving an entry here changes the wire order
    // of four payloads at once.
    return std::tuple_cat(
        V3SpecBase::fields(),
        std::tuple{fit_size_field<R>(),
                   vschema::field("external_length_in", &R::external_length_in, OptionalExternalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, OptionalCenterOfGravity).default_none(),
                   vschema::field("shaft", &R::shaft).after(&validate_shaft)});
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Payloads.
struct V3ManufacturerSubmissionCreate : vschema::Model<V3ManufacturerSubmissionCreate, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V3ManufacturerSubmissionCreate";
  std::string name;
  // No hook is attached to `name`: unlike `shaft` and `width`, it is neither stripped nor
  // lower-cased by the rules of this version.
  static constexpr auto fields() { return std::tuple{vschema::field("name", &V3ManufacturerSubmissionCreate::name)}; }
};

// Describes a model of any component kind, so one record serves all ten and the kind is plain data
// here, not a union tag.
struct V3ModelSubmissionCreate : vschema::Model<V3ModelSubmissionCreate, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V3ModelSubmissionCreate";
  // The initialiser merely gives the member a defined value. The table declares neither a literal
  // nor a default for this key, so SHAFT is not assumed for wire input.
  V3ComponentType component_type = V3ComponentType::SHAFT;
  std::string model;
  detail::Uuid mfr_uid{};
  static constexpr auto fields() {
    using R = V3ModelSubmissionCreate;
    // `mfr_uid` is checked only as a UUID; that it refers to a manufacturer in the same request or
    // elsewhere is not tested by this table.
    return std::tuple{vschema::field("component_type", &R::component_type), vschema::field("model", &R::model),
                      vschema::field("mfr_uid", &R::mfr_uid)};
  }
};

// The only payload with `spine`, held as a BigInt, so its size is not bound to 64 bits. Code that
// narrows it to a built-in integer has to check the range first.
struct V3ShaftSpecSubmissionCreate : vschema::Model<V3ShaftSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3ShaftSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::SHAFT;
  ::core::utils::value::BigInt spine;
  double gpi = 0;
  std::optional<double> inner_diameter;
  std::optional<double> outer_diameter;
  static constexpr auto fields() {
    using R = V3ShaftSpecSubmissionCreate;
    // Both diameters go through the same check, each by itself, and may be null independently; the
    // table holds no rule that relates the inner to the outer one.
    return std::tuple_cat(detail::V3SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V3ComponentType::SHAFT), vschema::field("spine", &R::spine),
                                     vschema::field("gpi", &R::gpi, detail::Gpi),
                                     vschema::field("inner_diameter", &R::inner_diameter, detail::Diameter).default_none(),
                                     vschema::field("outer_diameter", &R::outer_diameter, detail::Diameter).default_none()});
  }
};

// Takes `length_in` as optional, in contrast to the wrap, where the same key has no null default.
// The order is `mdl_uid`, `component_type`, `length_in`, `weight_gr`, `center_of_gravity_in`.
struct V3FletchSpecSubmissionCreate : vschema::Model<V3FletchSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3FletchSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::FLETCHING;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V3FletchSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V3SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V3ComponentType::FLETCHING),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Has a `fit_size` but no `shaft`, which is why it derives from `V3SpecBase` and declares the
// shared measurements itself instead of using `V3ShaftFitSpecBase`.
struct V3PointSpecSubmissionCreate : vschema::Model<V3PointSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3PointSpecSubmissionCreate";
  std::optional<std::string> fit_size;
  V3ComponentType component_type = V3ComponentType::POINT;
  std::optional<double> weight_loc_in;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V3PointSpecSubmissionCreate;
    // The order here is `mdl_uid`, `fit_size`, `component_type`, `weight_loc_in` and then the
    // measurements. The point adapter has the same keys plus `shaft`, but in another order, so the
    // two tables cannot be merged without changing the wire form.
    return std::tuple_cat(
        detail::V3SpecBase::fields(),
        std::tuple{detail::fit_size_field<R>(), detail::kind_field<R>(V3ComponentType::POINT),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none(),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Carries the same three measurements as the shaft-fitted kinds, but neither `fit_size` nor
// `shaft`; deriving it from `V3ShaftFitSpecBase` would add both keys to the wire form.
struct V3NockSpecSubmissionCreate : vschema::Model<V3NockSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3NockSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::NOCK;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V3NockSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V3SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V3ComponentType::NOCK),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Differs from the fletching payload by the additional `fit_size`, which goes before
// `component_type` as it does in the point.
struct V3WeightSpecSubmissionCreate : vschema::Model<V3WeightSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3WeightSpecSubmissionCreate";
  std::optional<std::string> fit_size;
  V3ComponentType component_type = V3ComponentType::WEIGHT;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V3WeightSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V3SpecBase::fields(),
        std::tuple{detail::fit_size_field<R>(), detail::kind_field<R>(V3ComponentType::WEIGHT),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// The only payload with `width` and, besides the shaft, the only one without
// `center_of_gravity_in`. As unknown keys are refused, sending that key for a wrap fails even when
// its value is null.
struct V3WrapSpecSubmissionCreate : vschema::Model<V3WrapSpecSubmissionCreate, detail::V3SpecBase> {
  static constexpr std::string_view model_name = "V3WrapSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::WRAP;
  // A plain double using `Length`, not an optional one using `OptionalLength`: a wrap cannot state
  // its length as null.
  double length_in = 0;
  double weight_gr = 0;
  std::string width;
  static constexpr auto fields() {
    using R = V3WrapSpecSubmissionCreate;
    // `width` has a hook but no default. The hook turns a blank text into "unknown"; it does not
    // make the key optional.
    return std::tuple_cat(detail::V3SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V3ComponentType::WRAP),
                                     vschema::field("length_in", &R::length_in, detail::Length),
                                     vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                                     vschema::field("width", &R::width).after(&detail::validate_width)});
  }
};

// Adds only its kind to the shaft-fitted base, so rules for its other fields are changed in that
// base, together with three other payloads.
struct V3NockBushingSpecSubmissionCreate : vschema::Model<V3NockBushingSpecSubmissionCreate, detail::V3ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V3NockBushingSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::NOCK_BUSHING;
  static constexpr auto fields() {
    // The kind is appended last, giving the order `shaft`, then `component_type`.
    return std::tuple_cat(detail::V3ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V3NockBushingSpecSubmissionCreate>(V3ComponentType::NOCK_BUSHING)});
  }
};

// The one shaft-fitted kind with a field beyond its tag, `weight_loc_in`, which the point payload
// has as well.
struct V3PointAdapterSpecSubmissionCreate : vschema::Model<V3PointAdapterSpecSubmissionCreate, detail::V3ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V3PointAdapterSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::POINT_ADAPTER;
  std::optional<double> weight_loc_in;
  static constexpr auto fields() {
    using R = V3PointAdapterSpecSubmissionCreate;
    // `weight_loc_in` comes after the kind and so ends the record, whereas in the point it stands
    // before the other measurements.
    return std::tuple_cat(
        detail::V3ShaftFitSpecBase::fields(),
        std::tuple{detail::kind_field<R>(V3ComponentType::POINT_ADAPTER),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none()});
  }
};

// Has the same fields as the nock bushing and nock collar; only the literal tells them apart. They
// remain separate types so that the union can map each tag to one alternative.
struct V3FrontCollarSpecSubmissionCreate : vschema::Model<V3FrontCollarSpecSubmissionCreate, detail::V3ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V3FrontCollarSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::FRONT_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V3ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V3FrontCollarSpecSubmissionCreate>(V3ComponentType::FRONT_COLLAR)});
  }
};

// Last alternative of `V3SpecCreate`, matching the last enumerator of `V3ComponentType`.
struct V3NockCollarSpecSubmissionCreate : vschema::Model<V3NockCollarSpecSubmissionCreate, detail::V3ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V3NockCollarSpecSubmissionCreate";
  V3ComponentType component_type = V3ComponentType::NOCK_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V3ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V3NockCollarSpecSubmissionCreate>(V3ComponentType::NOCK_COLLAR)});
  }
};

// The specification payloads, told apart by `component_type`, in the order
// of `V3ComponentType`.
using V3SpecCreate =
    std::variant<V3ShaftSpecSubmissionCreate, V3FletchSpecSubmissionCreate, V3PointSpecSubmissionCreate,
                 V3NockSpecSubmissionCreate, V3WeightSpecSubmissionCreate, V3WrapSpecSubmissionCreate,
                 V3NockBushingSpecSubmissionCreate, V3PointAdapterSpecSubmissionCreate, V3FrontCollarSpecSubmissionCreate,
                 V3NockCollarSpecSubmissionCreate>;

// ---------------------------------------------------------------------------
// Items and the request.
namespace detail {
// Holds what the three items share. The payload is left to each derived item because its type
// differs.
struct V3SubmissionItemBase : vschema::Model<V3SubmissionItemBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V3SubmissionItemBase";
  // Shared storage for all items. A derived item that did not set it in its constructor would
  // start out as MANUFACTURER.
  V3EntityType entity_type = V3EntityType::MANUFACTURER;
  Uuid client_entity_uid{};
  std::optional<Uuid> upstream_uid;
  static constexpr auto fields() {
    using R = V3SubmissionItemBase;
    // Here `entity_type` accepts any member of the enum; each derived table adds a second entry
    // under the same key that narrows it to one. Only `upstream_uid` has a default, null.
    return std::tuple{vschema::field("entity_type", &R::entity_type), vschema::field("client_entity_uid", &R::client_entity_uid),
                      vschema::field("upstream_uid", &R::upstream_uid).default_none()};
  }
};
// Counterpart of `kind_field` for items. It points at the base's member because items do not
// declare an `entity_type` of their own, so the narrowed entry and the base's entry write to the
// same place.
template <class R>
constexpr auto entity_field(V3EntityType kind) {
  return vschema::field("entity_type", &V3SubmissionItemBase::entity_type, vschema::literal(kind)).default_value(kind);
}
}  // namespace detail

struct V3ManufacturerItem : vschema::Model<V3ManufacturerItem, detail::V3SubmissionItemBase> {
  static constexpr std::string_view model_name = "V3ManufacturerItem";
  // Set in the body because C++ does not let a derived constructor initialise a base's member in
  // its initialiser list. Having a constructor also means that items are no aggregates: create one
  // first, then assign its members.
  V3ManufacturerItem() { entity_type = V3EntityType::MANUFACTURER; }
  V3ManufacturerSubmissionCreate payload;
  static constexpr auto fields() {
    // The joined tuple holds `entity_type` twice, first the base's open entry and then the
    // narrowed one. Code that walks the table has to expect both.
    return std::tuple_cat(detail::V3SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V3ManufacturerItem>(V3EntityType::MANUFACTURER),
                                     vschema::field("payload", &V3ManufacturerItem::payload)});
  }
};

struct V3ModelItem : vschema::Model<V3ModelItem, detail::V3SubmissionItemBase> {
  static constexpr std::string_view model_name = "V3ModelItem";
  // Needed to replace the MANUFACTURER value left by the base; otherwise a C++-built model item
  // would carry a tag that contradicts its payload.
  V3ModelItem() { entity_type = V3EntityType::MODEL; }
  V3ModelSubmissionCreate payload;
  static constexpr auto fields() {
    // The payload needs no tag lookup, as `V3ModelSubmissionCreate` is its only type; the
    // `component_type` inside it is ordinary data.
    return std::tuple_cat(
        detail::V3SubmissionItemBase::fields(),
        std::tuple{detail::entity_field<V3ModelItem>(V3EntityType::MODEL), vschema::field("payload", &V3ModelItem::payload)});
  }
};

// The one item whose payload is itself a union, so reading it takes two choices: "spec" selects
// this record, then for example "nock" selects `V3NockSpecSubmissionCreate`.
struct V3SpecItem : vschema::Model<V3SpecItem, detail::V3SubmissionItemBase> {
  static constexpr std::string_view model_name = "V3SpecItem";
  V3SpecItem() { entity_type = V3EntityType::SPEC; }
  // A default-built item holds a `V3ShaftSpecSubmissionCreate`, because `std::variant` starts with
  // its first alternative. Assign the wanted payload before use.
  V3SpecCreate payload;
  static constexpr auto fields() {
    // The key handed to `tagged` has to equal the one used in `kind_field`; renaming one alone
    // would break the choice of payload.
    return std::tuple_cat(detail::V3SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V3SpecItem>(V3EntityType::SPEC),
                                     vschema::field("payload", &V3SpecItem::payload,
                                                    vschema::tagged<V3SpecCreate>("component_type"))});
  }
};

// The items, told apart by `entity_type`.
using V3SubmissionItem = std::variant<V3ManufacturerItem, V3ModelItem, V3SpecItem>;

// "The complete, explicitly versioned V3 public wire request."
struct V3SubmissionCreateRequest : vschema::Model<V3SubmissionCreateRequest, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V3SubmissionCreateRequest";
  // Starts at 3 for requests built in C++, but the table declares no default, so a wire request is
  // not given a version it did not state.
  std::int64_t submission_contract_version = V3_SUBMISSION_CONTRACT_VERSION;
  std::optional<detail::Uuid> basis_catalog_last_saved_uuid7;
  std::optional<std::string> notes_from_submitter;
  // Empty in a default-built request, which therefore does not meet the table's own minimum of one
  // item until something is added.
  std::vector<V3SubmissionItem> items;
  static constexpr auto fields() {
    using R = V3SubmissionCreateRequest;
    // The version passes two checks in order: the text "3" fails in the hook, the integer 4 passes
    // the hook and fails the literal, and the integer 3 passes both. The other two scalar keys
    // default to null, and `notes_from_submitter` has no hook, so its text is not normalised.
    // `entity_type` then picks the record for each entry in `items`.
    return std::tuple{
        vschema::field("submission_contract_version", &R::submission_contract_version,
                       vschema::literal(V3_SUBMISSION_CONTRACT_VERSION))
            .before(&detail::require_strict_version_three),
        vschema::field("basis_catalog_last_saved_uuid7", &R::basis_catalog_last_saved_uuid7).default_none(),
        vschema::field("notes_from_submitter", &R::notes_from_submitter).default_none(),
        vschema::field("items", &R::items, vschema::list_of(vschema::tagged<V3SubmissionItem>("entity_type")).with_min_length(1))};
  }
};

}  // namespace vxl_shared::contracts::submissions::versions::v3::models

// These records are instantiated once, in models.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::detail::StrictWireModel);
// The bases are listed along with the complete records, since each is a `Model` of its own.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3SpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3ShaftFitSpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3ModelSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3NockCollarSpecSubmissionCreate);
// `V3SpecCreate` and `V3SubmissionItem` have no line in this list: they are aliases of
// `std::variant`, not records.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3SubmissionItemBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3ManufacturerItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3ModelItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3SpecItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v3::models::V3SubmissionCreateRequest);
