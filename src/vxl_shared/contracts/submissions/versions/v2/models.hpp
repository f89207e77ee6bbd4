/*
 * Describes each record twice over: as plain data members, and as a static fields() tuple that
 * binds wire keys to those members together with their checks. A derived record builds its tuple
 * by joining its base's tuple with its own entries, so the order of the tuple is the order of the
 * wire form. Input enters at V2SubmissionCreateRequest, whose items are sorted by `entity_type`; a
 * specification item then sorts its payload by `component_type`. The enumeration traits come
 * before the records because the literals and unions need the wire texts. Text rules and the
 * version check are declared here and defined in models.cpp.
 */
#pragma once

// Submission contract version 2, a frozen wire form of a catalog submission:
// its version constant, its two discriminator vocabularies, the
// manufacturer, model and ten specification payloads with their union, the
// items with their union and the complete request.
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
// Rules of version 2:
// - Every record refuses unknown keys (`extra_forbidden`), at every level;
//   that is its only setting: records are not frozen, an assignment is not
//   validated. Fields are lax except `point_size`, strict text or null
//   (5 is `string_type`, never "5").
// - The point alone carries a size, `point_size`: null stays null;
//   otherwise Python's strip and lower, and "", "none", "unknown", "n/a"
//   fail with "Point size must be a known, nonblank designation" ("-", "?",
//   "na", "tbd" pass). `fit_size` is an unknown key everywhere.
// - `shaft`: stripped, its case kept; empty fails with "Shaft is required".
//   `width`: stripped and lower-cased; empty becomes "unknown".
// - Field order (of validation, entries and dumps): the point puts
//   `point_size` before `component_type`; the shaft-fitted kinds put
//   `component_type` after `shaft`, the point adapter then `weight_loc_in`.
// - `submission_contract_version`: the raw value must be exactly an integer
//   (of any size: booleans, floats, texts, null and enumeration members fail
//   with "submission_contract_version must be the integer 2"), then the
//   literal 2 (`literal_error` "Input should be 2"; beyond 64 bits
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

namespace vxl_shared::contracts::submissions::versions::v2::models {

// Serves both as the literal the request accepts and as the starting value of its member, so a
// request built in code and one read from the wire agree on the number.
inline constexpr std::int64_t V2_SUBMISSION_CONTRACT_VERSION = 2;

// "Component discriminator vocabulary published by submission V2."
enum class V2ComponentType : std::uint8_t {
  // The numeric values are internal; the wire carries the texts paired with them in
  // str_enum_traits below. A new kind needs an enumerator, a row there, a payload record and a
  // place in V2SpecCreate.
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

// "Entity discriminator vocabulary published by submission V2."
enum class V2EntityType : std::uint8_t { MANUFACTURER, MODEL, SPEC };

}  // namespace vxl_shared::contracts::submissions::versions::v2::models

// C++ wants this specialization declared before anything uses the traits for this enumeration, and
// in a scope that encloses the primary template. That is why the models namespace is closed here
// and reopened after both specializations.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v2::models::V2ComponentType> {
  using E = vxl_shared::contracts::submissions::versions::v2::models::V2ComponentType;
  // Spelled out by hand, as are the enumerator names below, so renaming the C++ type does not
  // change this text.
  static constexpr std::string_view name = "V2ComponentType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  // Each row gives the enumerator, its name and its wire text, in declaration order. The array
  // size is deduced from the rows, so the compiler does not notice a forgotten enumerator. The
  // third column is the published form: changing "nock_bushing" there would change which input is
  // accepted.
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

// Same arrangement for the item discriminator, placed before the records for the same reason:
// entity_field and the item union below work on this enumeration.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v2::models::V2EntityType> {
  using E = vxl_shared::contracts::submissions::versions::v2::models::V2EntityType;
  static constexpr std::string_view name = "V2EntityType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  static constexpr std::array members{StrEnumMember<E>{E::MANUFACTURER, "MANUFACTURER", "manufacturer"},
                                      StrEnumMember<E>{E::MODEL, "MODEL", "model"},
                                      StrEnumMember<E>{E::SPEC, "SPEC", "spec"}};
};

namespace vxl_shared::contracts::submissions::versions::v2::models {

namespace vschema = ::core::utils::validation;

namespace detail {

using ::core::utils::value::Uuid;

// The measurement types every version shares: the shared value types and
// one policy range check each.
using namespace ::vxl_shared::contracts::submissions::versions::detail::wire_measurements;

// The field rules of version 2 (ValueError on refusal).
std::optional<std::string> normalize_point_size(std::optional<std::string> value);
// Both text rules take the string by value and return the text to store, the shape that
// `.after(...)` is given below. They see a string already read from the input, not the raw value.
std::string validate_width(std::string value);
std::string validate_shaft(std::string value);
// The raw version unchanged when it is exactly an integer.
::core::utils::value::Value require_strict_version_two(const ::core::utils::value::Value& value);

// Builds the `component_type` entry of a payload: it accepts the one given kind and falls back to
// it when the key is absent from a payload validated on its own. The member pointer goes through R
// because each payload declares its own `component_type`; the specification bases have none. Pass
// the same kind that the member is initialised with, or a record built in code would hold a value
// its own literal refuses.
template <class R>
constexpr auto kind_field(V2ComponentType kind) {
  return vschema::field("component_type", &R::component_type, vschema::literal(kind)).default_value(kind);
}

// The base of every version-2 record: unknown keys are refused.
struct StrictWireModel : vschema::Model<StrictWireModel> {
  // The leading underscore is part of the wire-side name only; the C++ struct goes without it, and
  // the other bases follow the same pattern.
  static constexpr std::string_view model_name = "_StrictWireModel";
  // Set once here and not restated by any record below, so a record must derive from this base,
  // directly or through another base, to refuse unknown keys.
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  // Empty, so the records directly on this base can list just their own entries without joining a
  // base tuple.
  static constexpr auto fields() { return std::tuple{}; }
};

// Common root of the ten specification payloads. Its single entry leads each of their tuples, so
// `mdl_uid` is the first field of them all.
struct V2SpecBase : vschema::Model<V2SpecBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V2SpecBase";
  // The braces give an all-zero value in C++ only. The field entry declares no default, so the
  // wire must supply the key.
  Uuid mdl_uid{};
  static constexpr auto fields() { return std::tuple{vschema::field("mdl_uid", &V2SpecBase::mdl_uid)}; }
};

// Shared part of the four kinds that name a shaft: nock bushing, point adapter, front collar and
// nock collar. It leaves `component_type` out on purpose of order: base entries come first, so the
// kind can only follow `shaft` if the derived record adds it.
struct V2ShaftFitSpecBase : vschema::Model<V2ShaftFitSpecBase, V2SpecBase> {
  static constexpr std::string_view model_name = "_V2ShaftFitSpecBase";
  std::optional<double> external_length_in;
  // Zero is just the starting value of the member, not a wire default; the entry below has none,
  // so a missing weight is an error and not 0. The same holds for the other plain numbers in the
  // payloads.
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  static constexpr auto fields() {
    using R = V2ShaftFitSpecBase;
    // This fields() hides the inherited one, so the base entries must be joined in explicitly;
    // dropping the call would lose `mdl_uid` and make it an unknown key. The range checks guard
    // the numbers, while validate_shaft both cleans and refuses the text.
    return std::tuple_cat(
        V2SpecBase::fields(),
        std::tuple{vschema::field("external_length_in", &R::external_length_in, OptionalExternalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, OptionalCenterOfGravity).default_none(),
                   vschema::field("shaft", &R::shaft).after(&validate_shaft)});
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Payloads.
struct V2ManufacturerSubmissionCreate : vschema::Model<V2ManufacturerSubmissionCreate, detail::StrictWireModel> {
  // A manufacturer carries a name and nothing else. No text rule is attached to it, so, unlike
  // `shaft`, the name keeps its surrounding blanks: " Abc " stays " Abc ".
  static constexpr std::string_view model_name = "V2ManufacturerSubmissionCreate";
  std::string name;
  static constexpr auto fields() { return std::tuple{vschema::field("name", &V2ManufacturerSubmissionCreate::name)}; }
};

// Here `component_type` is ordinary data and may be any of the ten kinds, since one record serves
// models of every kind. The specification payloads instead pin it with kind_field.
struct V2ModelSubmissionCreate : vschema::Model<V2ModelSubmissionCreate, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V2ModelSubmissionCreate";
  // SHAFT only keeps a record built in code from starting with an indeterminate value. The entry
  // below gives no default, so input without the key is refused and not taken as a shaft.
  V2ComponentType component_type = V2ComponentType::SHAFT;
  std::string model;
  detail::Uuid mfr_uid{};
  static constexpr auto fields() {
    using R = V2ModelSubmissionCreate;
    return std::tuple{vschema::field("component_type", &R::component_type), vschema::field("model", &R::model),
                      vschema::field("mfr_uid", &R::mfr_uid)};
  }
};

// The one payload that gives its mass as `gpi` and has no `weight_gr`; that key is unknown here.
// `spine` is a BigInt, so its integer is not bound to 64 bits, and its entry carries no range
// check.
struct V2ShaftSpecSubmissionCreate : vschema::Model<V2ShaftSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2ShaftSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::SHAFT;
  ::core::utils::value::BigInt spine;
  double gpi = 0;
  std::optional<double> inner_diameter;
  std::optional<double> outer_diameter;
  static constexpr auto fields() {
    using R = V2ShaftSpecSubmissionCreate;
    // Resulting order: mdl_uid, component_type, spine, gpi, inner_diameter, outer_diameter. Each
    // diameter may be null or absent and is checked by itself; no rule here compares the two.
    return std::tuple_cat(detail::V2SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V2ComponentType::SHAFT), vschema::field("spine", &R::spine),
                                     vschema::field("gpi", &R::gpi, detail::Gpi),
                                     vschema::field("inner_diameter", &R::inner_diameter, detail::Diameter).default_none(),
                                     vschema::field("outer_diameter", &R::outer_diameter, detail::Diameter).default_none()});
  }
};

// Length and center of gravity may be left out, the weight may not. The kind is the text
// "fletching", although the record's name says Fletch.
struct V2FletchSpecSubmissionCreate : vschema::Model<V2FletchSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2FletchSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::FLETCHING;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V2FletchSpecSubmissionCreate;
    // The kind comes straight after `mdl_uid`, as in the other payloads built directly on
    // V2SpecBase except the point.
    return std::tuple_cat(
        detail::V2SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V2ComponentType::FLETCHING),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Has the members of the nock payload plus a size and a weight location. Members are declared in
// wire order, with `point_size` ahead of the kind, but it is the tuple below that decides the
// order.
struct V2PointSpecSubmissionCreate : vschema::Model<V2PointSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2PointSpecSubmissionCreate";
  std::optional<std::string> point_size;
  V2ComponentType component_type = V2ComponentType::POINT;
  std::optional<double> weight_loc_in;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V2PointSpecSubmissionCreate;
    // The size is first held to strict text or null and only then normalized, so the number 5 is
    // refused before normalize_point_size could see it. A null passes through that rule unchanged,
    // so giving null and leaving the key out both end as an empty optional.
    return std::tuple_cat(
        detail::V2SpecBase::fields(),
        std::tuple{vschema::field("point_size", &R::point_size).strict().after(&detail::normalize_point_size).default_none(),
                   detail::kind_field<R>(V2ComponentType::POINT),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none(),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Describes its extent as `external_length_in`, as points and shaft-fitted parts do; `length_in`,
// used by fletching, weight and wrap, is an unknown key here.
struct V2NockSpecSubmissionCreate : vschema::Model<V2NockSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2NockSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::NOCK;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V2NockSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V2SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V2ComponentType::NOCK),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Its keys and checks equal those of the fletching payload; only the pinned kind differs. The
// shape of the input therefore cannot tell the two apart, which is why the union must go by
// `component_type`.
struct V2WeightSpecSubmissionCreate : vschema::Model<V2WeightSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2WeightSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::WEIGHT;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V2WeightSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V2SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V2ComponentType::WEIGHT),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Differs from the fletching and weight payloads in that its length is required and uses the
// non-optional check. It has no `center_of_gravity_in`, so sending that key, even as null, is
// refused.
struct V2WrapSpecSubmissionCreate : vschema::Model<V2WrapSpecSubmissionCreate, detail::V2SpecBase> {
  static constexpr std::string_view model_name = "V2WrapSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::WRAP;
  double length_in = 0;
  double weight_gr = 0;
  // A missing key and a blank text are different cases: the entry has no default, so `width` must
  // be present, but "" is accepted and stored as "unknown".
  std::string width;
  static constexpr auto fields() {
    using R = V2WrapSpecSubmissionCreate;
    return std::tuple_cat(detail::V2SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V2ComponentType::WRAP),
                                     vschema::field("length_in", &R::length_in, detail::Length),
                                     vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                                     vschema::field("width", &R::width).after(&detail::validate_width)});
  }
};

// Adds only its kind to the shaft-fitted base, as both collars do. They stay separate types so
// that each has its own literal and its own place in the variant.
struct V2NockBushingSpecSubmissionCreate : vschema::Model<V2NockBushingSpecSubmissionCreate, detail::V2ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V2NockBushingSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::NOCK_BUSHING;
  static constexpr auto fields() {
    // Resulting order: mdl_uid, external_length_in, weight_gr, center_of_gravity_in, shaft,
    // component_type.
    return std::tuple_cat(detail::V2ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V2NockBushingSpecSubmissionCreate>(V2ComponentType::NOCK_BUSHING)});
  }
};

// The only shaft-fitted payload with a field of its own besides the kind.
struct V2PointAdapterSpecSubmissionCreate : vschema::Model<V2PointAdapterSpecSubmissionCreate, detail::V2ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V2PointAdapterSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::POINT_ADAPTER;
  // Optional, and last in the tuple after the kind, whereas the point lists the same key before
  // its external length. Moving it into the shared base would alter the order and let the other
  // three kinds accept it.
  std::optional<double> weight_loc_in;
  static constexpr auto fields() {
    using R = V2PointAdapterSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V2ShaftFitSpecBase::fields(),
        std::tuple{detail::kind_field<R>(V2ComponentType::POINT_ADAPTER),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none()});
  }
};

// Same keys as the nock collar and the nock bushing; an input with "component_type":
// "front_collar" reaches this record by that text alone.
struct V2FrontCollarSpecSubmissionCreate : vschema::Model<V2FrontCollarSpecSubmissionCreate, detail::V2ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V2FrontCollarSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::FRONT_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V2ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V2FrontCollarSpecSubmissionCreate>(V2ComponentType::FRONT_COLLAR)});
  }
};

// Last alternative of V2SpecCreate, matching the last enumerator of V2ComponentType.
struct V2NockCollarSpecSubmissionCreate : vschema::Model<V2NockCollarSpecSubmissionCreate, detail::V2ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V2NockCollarSpecSubmissionCreate";
  V2ComponentType component_type = V2ComponentType::NOCK_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V2ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V2NockCollarSpecSubmissionCreate>(V2ComponentType::NOCK_COLLAR)});
  }
};

// The specification payloads, told apart by `component_type`, in the order
// of `V2ComponentType`.
using V2SpecCreate =
    std::variant<V2ShaftSpecSubmissionCreate, V2FletchSpecSubmissionCreate, V2PointSpecSubmissionCreate,
                 V2NockSpecSubmissionCreate, V2WeightSpecSubmissionCreate, V2WrapSpecSubmissionCreate,
                 V2NockBushingSpecSubmissionCreate, V2PointAdapterSpecSubmissionCreate, V2FrontCollarSpecSubmissionCreate,
                 V2NockCollarSpecSubmissionCreate>;

// ---------------------------------------------------------------------------
// Items and the request.
namespace detail {
// Envelope shared by the three items. Its `entity_type` entry is open to the whole vocabulary;
// each item appends a second entry of the same name that pins the value.
struct V2SubmissionItemBase : vschema::Model<V2SubmissionItemBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V2SubmissionItemBase";
  V2EntityType entity_type = V2EntityType::MANUFACTURER;
  // Required on the wire for each item, unlike `upstream_uid`, which may be null or absent.
  Uuid client_entity_uid{};
  std::optional<Uuid> upstream_uid;
  static constexpr auto fields() {
    using R = V2SubmissionItemBase;
    return std::tuple{vschema::field("entity_type", &R::entity_type), vschema::field("client_entity_uid", &R::client_entity_uid),
                      vschema::field("upstream_uid", &R::upstream_uid).default_none()};
  }
};
// Counterpart of kind_field for items. The member pointer names the base, because `entity_type` is
// declared once there and not again in each item, as `component_type` is in the payloads.
template <class R>
constexpr auto entity_field(V2EntityType kind) {
  return vschema::field("entity_type", &V2SubmissionItemBase::entity_type, vschema::literal(kind)).default_value(kind);
}
}  // namespace detail

// The payload is a fixed record, so after `entity_type` has chosen this item no second
// discriminator is needed.
struct V2ManufacturerItem : vschema::Model<V2ManufacturerItem, detail::V2SubmissionItemBase> {
  static constexpr std::string_view model_name = "V2ManufacturerItem";
  // A derived class cannot give an inherited member a new initialiser, so each item sets its kind
  // in its constructor. Here it repeats the base's starting value; in the other two items it
  // replaces it.
  V2ManufacturerItem() { entity_type = V2EntityType::MANUFACTURER; }
  V2ManufacturerSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V2SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V2ManufacturerItem>(V2EntityType::MANUFACTURER),
                                     vschema::field("payload", &V2ManufacturerItem::payload)});
  }
};

// Pairs the envelope with a model payload, whose own `component_type` is checked as a plain field
// and does not select a type.
struct V2ModelItem : vschema::Model<V2ModelItem, detail::V2SubmissionItemBase> {
  static constexpr std::string_view model_name = "V2ModelItem";
  // Without this assignment an item built in code would keep the base's MANUFACTURER and
  // contradict the literal in its own fields().
  V2ModelItem() { entity_type = V2EntityType::MODEL; }
  V2ModelSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(
        detail::V2SubmissionItemBase::fields(),
        std::tuple{detail::entity_field<V2ModelItem>(V2EntityType::MODEL), vschema::field("payload", &V2ModelItem::payload)});
  }
};

// The one item whose payload is itself a union, so V2SpecCreate and its ten records have to be
// complete before this point.
struct V2SpecItem : vschema::Model<V2SpecItem, detail::V2SubmissionItemBase> {
  static constexpr std::string_view model_name = "V2SpecItem";
  V2SpecItem() { entity_type = V2EntityType::SPEC; }
  // A default-constructed variant holds its first alternative, so a new item starts with an empty
  // shaft payload until another is assigned.
  V2SpecCreate payload;
  static constexpr auto fields() {
    // Second step of the choice: with "entity_type": "spec" outside and "component_type": "wrap"
    // inside the payload, the value is read as V2WrapSpecSubmissionCreate and its rules alone
    // apply. An error in it is therefore not tried against the other nine payloads.
    return std::tuple_cat(detail::V2SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V2SpecItem>(V2EntityType::SPEC),
                                     vschema::field("payload", &V2SpecItem::payload,
                                                    vschema::tagged<V2SpecCreate>("component_type"))});
  }
};

// The items, told apart by `entity_type`.
using V2SubmissionItem = std::variant<V2ManufacturerItem, V2ModelItem, V2SpecItem>;

// "The complete, explicitly versioned V2 public wire request."
struct V2SubmissionCreateRequest : vschema::Model<V2SubmissionCreateRequest, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V2SubmissionCreateRequest";
  // Starts at the accepted version for requests built in code. The entry below declares no
  // default, so a request on the wire must state its version.
  std::int64_t submission_contract_version = V2_SUBMISSION_CONTRACT_VERSION;
  std::optional<detail::Uuid> basis_catalog_last_saved_uuid7;
  std::optional<std::string> notes_from_submitter;
  // Starts empty, so a default-constructed request does not yet meet the minimum length below;
  // code that builds one has to add an item.
  std::vector<V2SubmissionItem> items;
  static constexpr auto fields() {
    using R = V2SubmissionCreateRequest;
    // The `before` rule sees the raw version ahead of the literal check: 2 passes both, 3 passes
    // the first and fails the second, and "2" stops at the first. Every item is sorted by
    // `entity_type`, and an empty list is refused even when the other fields are correct.
    return std::tuple{
        vschema::field("submission_contract_version", &R::submission_contract_version,
                       vschema::literal(V2_SUBMISSION_CONTRACT_VERSION))
            .before(&detail::require_strict_version_two),
        vschema::field("basis_catalog_last_saved_uuid7", &R::basis_catalog_last_saved_uuid7).default_none(),
        vschema::field("notes_from_submitter", &R::notes_from_submitter).default_none(),
        vschema::field("items", &R::items, vschema::list_of(vschema::tagged<V2SubmissionItem>("entity_type")).with_min_length(1))};
  }
};

}  // namespace vxl_shared::contracts::submissions::versions::v2::models

// These records are instantiated once, in models.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::detail::StrictWireModel);
// Covers the bases as well as the public records, in the order of their declaration. The unions
// and enumerations are not listed, being no Model records.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2SpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2ShaftFitSpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2ModelSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2NockCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2SubmissionItemBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2ManufacturerItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2ModelItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2SpecItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v2::models::V2SubmissionCreateRequest);
