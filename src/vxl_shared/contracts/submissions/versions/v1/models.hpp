/*
 * Describes each wire record twice: as plain C++ members, and as a table returned by fields() that
 * ties a key to its member and to the check its value must pass. A request is read from the
 * outside in: the version, then each element of the item list sent to an item record by its entity
 * type, and a specification payload sent on by its component type. Derived records join their
 * base's table to their own by hand, so the order inside tuple_cat is the wire order. The enum
 * traits stand between the enums and the records because the tables below depend on them.
 */
#pragma once

// Submission contract version 1, the oldest frozen wire form of a catalog
// submission: its version constant, its two discriminator vocabularies, the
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
// Rules of version 1:
// - Every record refuses unknown keys (`extra_forbidden`), at every level;
//   that is its only setting: records are not frozen, an assignment is not
//   validated. No field is strict.
// - No payload carries a size: `fit_size` and `point_size` are unknown keys
//   everywhere, even when null.
// - `shaft`: stripped, its case kept; empty fails with "Shaft is required".
//   `width`: stripped and lower-cased; empty becomes "unknown".
// - Field order (of validation, entries and dumps): the shaft-fitted kinds
//   put `component_type` after `shaft`, the point adapter then
//   `weight_loc_in`.
// - `submission_contract_version`: the raw value must be exactly an integer
//   (of any size: booleans, floats, texts, null and enumeration members fail
//   with "submission_contract_version must be the integer 1"), then the
//   literal 1 (`literal_error` "Input should be 1"; beyond 64 bits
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

namespace vxl_shared::contracts::submissions::versions::v1::models {

// Serves both as the literal the wire value must equal and as the starting value of the request's
// member, so the two cannot drift apart.
inline constexpr std::int64_t SUBMISSION_CONTRACT_VERSION = 1;

// "Component discriminator vocabulary published by submission V1."
enum class V1ComponentType : std::uint8_t {
  // The enumerators run in step with the alternatives of V1SpecCreate: POINT is 2 and
  // V1PointSpecSubmissionCreate has index 2, NOCK_COLLAR is 9 and its record has index 9. Insert a
  // kind at the same place in both to keep that true.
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

// "Entity discriminator vocabulary published by submission V1."
enum class V1EntityType : std::uint8_t { MANUFACTURER, MODEL, SPEC };

}  // namespace vxl_shared::contracts::submissions::versions::v1::models

// The namespace is closed above and opened again below so that this specialisation can be written
// at global scope. It must come before anything that would instantiate the traits for this enum,
// hence before the field tables of the records.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v1::models::V1ComponentType> {
  using E = vxl_shared::contracts::submissions::versions::v1::models::V1ComponentType;
  static constexpr std::string_view name = "V1ComponentType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  // Each entry ties an enumerator to its symbolic name and its text value, for example
  // E::NOCK_BUSHING to "NOCK_BUSHING" and "nock_bushing". The lower-case text belongs to the
  // frozen wire form, so renaming an enumerator must leave it alone. A new enumerator needs its
  // own entry here, since nothing derives one from the enum.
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

// Same arrangement for the item kinds, and the same placement rule: ahead of the item records,
// whose tables use literals of this enum.
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::submissions::versions::v1::models::V1EntityType> {
  using E = vxl_shared::contracts::submissions::versions::v1::models::V1EntityType;
  static constexpr std::string_view name = "V1EntityType";
  static constexpr value::EnumBase base = value::EnumBase::str_enum;
  // The third text of each entry is the one that selects an item record, so "spec" leads to
  // V1SpecItem.
  static constexpr std::array members{StrEnumMember<E>{E::MANUFACTURER, "MANUFACTURER", "manufacturer"},
                                      StrEnumMember<E>{E::MODEL, "MODEL", "model"},
                                      StrEnumMember<E>{E::SPEC, "SPEC", "spec"}};
};

namespace vxl_shared::contracts::submissions::versions::v1::models {

namespace vschema = ::core::utils::validation;

namespace detail {

using ::core::utils::value::Uuid;

// The measurement types every version shares: the shared value types and
// one policy range check each.
using namespace ::vxl_shared::contracts::submissions::versions::detail::wire_measurements;

// The field rules of version 1 (ValueError on refusal).
std::string validate_width(std::string value);
// Both text rules take and return the string by value, so the result replaces the parsed text in
// the record. They are attached with after(), which leaves the check that the input is text to the
// field itself.
std::string validate_shaft(std::string value);
// The raw version unchanged when it is exactly an integer.
::core::utils::value::Value require_strict_version_one(const ::core::utils::value::Value& value);

// Builds the tag entry of a specification record. The literal pins the tag to one kind, so a nock
// record refuses "point"; the default lets a record validated by itself omit the key. R is the
// record that declares component_type, as each specification kind has its own member rather than
// one inherited from a base.
template <class R>
constexpr auto kind_field(V1ComponentType kind) {
  return vschema::field("component_type", &R::component_type, vschema::literal(kind)).default_value(kind);
}

// The base of every version-1 record: unknown keys are refused.
struct StrictWireModel : vschema::Model<StrictWireModel> {
  static constexpr std::string_view model_name = "_StrictWireModel";
  // Set once for the whole family: the records below derive from this one, directly or through
  // another base, and none states a configuration of its own. Changing it here would change what
  // every version-1 record accepts.
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  // Empty, so records that derive directly from this base can return their own tuple without
  // joining this one.
  static constexpr auto fields() { return std::tuple{}; }
};

// Root of the ten specification payloads. A static fields() in a derived record hides this one, so
// each derived table has to begin with V1SpecBase::fields(), directly or through
// V1ShaftFitSpecBase. Without it the derived table would not list mdl_uid.
struct V1SpecBase : vschema::Model<V1SpecBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V1SpecBase";
  // The table gives this key no default, so input must carry it. The braces only give a record
  // built in C++ a defined starting value.
  Uuid mdl_uid{};
  static constexpr auto fields() { return std::tuple{vschema::field("mdl_uid", &V1SpecBase::mdl_uid)}; }
};

// Shared part of the nock bushing, point adapter, front collar and nock collar payloads. It leaves
// component_type to them, because each needs a different literal, and that is why their tag comes
// after these fields and not straight after mdl_uid as in the other kinds.
struct V1ShaftFitSpecBase : vschema::Model<V1ShaftFitSpecBase, V1SpecBase> {
  static constexpr std::string_view model_name = "_V1ShaftFitSpecBase";
  std::optional<double> external_length_in;
  // The zero is a C++ starting value and not a wire default: the table entry has no default, so a
  // missing weight is refused. The same holds for the other plain double members in these records.
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  std::string shaft;
  // Optional measurements pair a std::optional member with an Optional check and default_none(),
  // so a missing key leaves the member empty. The three parts belong together: weight_gr has none
  // of them and is therefore required. The shaft rule is attached with after() and so decides on
  // text that has already been read.
  static constexpr auto fields() {
    using R = V1ShaftFitSpecBase;
    return std::tuple_cat(
        V1SpecBase::fields(),
        std::tuple{vschema::field("external_length_in", &R::external_length_in, OptionalExternalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, OptionalCenterOfGravity).default_none(),
                   vschema::field("shaft", &R::shaft).after(&validate_shaft)});
  }
};

}  // namespace detail

// ---------------------------------------------------------------------------
// Payloads.
struct V1ManufacturerSubmissionCreate : vschema::Model<V1ManufacturerSubmissionCreate, detail::StrictWireModel> {
  // This name is a text of its own and does not follow the C++ type automatically, so a renamed
  // record needs both changed.
  static constexpr std::string_view model_name = "V1ManufacturerSubmissionCreate";
  std::string name;
  // The name has no rule beyond being text: unlike shaft and width it is neither stripped nor
  // tested for emptiness here, so " Abc " keeps its blanks.
  static constexpr auto fields() { return std::tuple{vschema::field("name", &V1ManufacturerSubmissionCreate::name)}; }
};

// Here component_type is data and not a tag that selects a record: it says which kind of component
// the model is.
struct V1ModelSubmissionCreate : vschema::Model<V1ModelSubmissionCreate, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V1ModelSubmissionCreate";
  // SHAFT is only the C++ starting value. The table entry below has neither literal nor default,
  // so the key must be present and may name any of the ten kinds.
  V1ComponentType component_type = V1ComponentType::SHAFT;
  std::string model;
  detail::Uuid mfr_uid{};
  static constexpr auto fields() {
    using R = V1ModelSubmissionCreate;
    return std::tuple{vschema::field("component_type", &R::component_type), vschema::field("model", &R::model),
                      vschema::field("mfr_uid", &R::mfr_uid)};
  }
};

// The one specification with a spine and a gpi. The spine is held as BigInt, so its size is not
// bounded by a machine integer, and its entry carries no policy range. The gpi is required and
// must lie within the policy's limits.
struct V1ShaftSpecSubmissionCreate : vschema::Model<V1ShaftSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1ShaftSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::SHAFT;
  ::core::utils::value::BigInt spine;
  double gpi = 0;
  // Both diameters use the Diameter check, which asks for a non-negative number and consults no
  // policy limit. They are checked one by one: nothing here compares inner with outer.
  std::optional<double> inner_diameter;
  std::optional<double> outer_diameter;
  static constexpr auto fields() {
    using R = V1ShaftSpecSubmissionCreate;
    // The joined order is mdl_uid, component_type, spine, gpi, inner_diameter, outer_diameter.
    // Moving an entry changes the order of errors and of dumped keys, even though the C++ members
    // stay where they are.
    return std::tuple_cat(detail::V1SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V1ComponentType::SHAFT), vschema::field("spine", &R::spine),
                                     vschema::field("gpi", &R::gpi, detail::Gpi),
                                     vschema::field("inner_diameter", &R::inner_diameter, detail::Diameter).default_none(),
                                     vschema::field("outer_diameter", &R::outer_diameter, detail::Diameter).default_none()});
  }
};

// Length and centre of gravity may be left out, the weight may not. A payload with just mdl_uid,
// the tag "fletching" and a weight inside the policy's range is complete, and both optional
// members stay empty.
struct V1FletchSpecSubmissionCreate : vschema::Model<V1FletchSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1FletchSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::FLETCHING;
  // Checked against the same two policy limits and under the same "Overall Length" label as the
  // wrap's length. The difference is that this one may be absent.
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V1FletchSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V1SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V1ComponentType::FLETCHING),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Weight location comes before external length here, whereas the point adapter puts it last. The
// two records therefore cannot share one table for these fields without changing a wire order.
struct V1PointSpecSubmissionCreate : vschema::Model<V1PointSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1PointSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::POINT;
  // Has policy limits of its own, separate from those of the external length. No rule here relates
  // the two, so a location greater than the external length is not refused by this record.
  std::optional<double> weight_loc_in;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V1PointSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V1SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V1ComponentType::POINT),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none(),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Carries the same measurements as V1ShaftFitSpecBase but no shaft, and its tag follows mdl_uid
// directly. Deriving it from that base would add a required key and move the tag.
struct V1NockSpecSubmissionCreate : vschema::Model<V1NockSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1NockSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::NOCK;
  std::optional<double> external_length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V1NockSpecSubmissionCreate;
    // The joined order is mdl_uid, component_type, external_length_in, weight_gr,
    // center_of_gravity_in.
    return std::tuple_cat(
        detail::V1SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V1ComponentType::NOCK),
                   vschema::field("external_length_in", &R::external_length_in, detail::OptionalExternalLength)
                       .default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// Has the same fields, checks and order as the fletching payload and differs in its literal. It is
// still a type of its own, which lets code that visits V1SpecCreate tell the two apart by type.
struct V1WeightSpecSubmissionCreate : vschema::Model<V1WeightSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1WeightSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::WEIGHT;
  std::optional<double> length_in;
  double weight_gr = 0;
  std::optional<double> center_of_gravity_in;
  static constexpr auto fields() {
    using R = V1WeightSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V1SpecBase::fields(),
        std::tuple{detail::kind_field<R>(V1ComponentType::WEIGHT),
                   vschema::field("length_in", &R::length_in, detail::OptionalLength).default_none(),
                   vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                   vschema::field("center_of_gravity_in", &R::center_of_gravity_in, detail::OptionalCenterOfGravity)
                       .default_none()});
  }
};

// The only specification here whose length is required: the member is a plain double and the check
// is Length, not OptionalLength.
struct V1WrapSpecSubmissionCreate : vschema::Model<V1WrapSpecSubmissionCreate, detail::V1SpecBase> {
  static constexpr std::string_view model_name = "V1WrapSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::WRAP;
  double length_in = 0;
  double weight_gr = 0;
  // A required key even though it has a fallback. The rule replaces empty text, not a missing key:
  // "" is stored as "unknown", while a payload without width is refused.
  std::string width;
  static constexpr auto fields() {
    using R = V1WrapSpecSubmissionCreate;
    return std::tuple_cat(detail::V1SpecBase::fields(),
                          std::tuple{detail::kind_field<R>(V1ComponentType::WRAP),
                                     vschema::field("length_in", &R::length_in, detail::Length),
                                     vschema::field("weight_gr", &R::weight_gr, detail::Weight),
                                     vschema::field("width", &R::width).after(&detail::validate_width)});
  }
};

// Adds only the tag to the shaft-fitted fields. The joined order is mdl_uid, external_length_in,
// weight_gr, center_of_gravity_in, shaft, component_type.
struct V1NockBushingSpecSubmissionCreate : vschema::Model<V1NockBushingSpecSubmissionCreate, detail::V1ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V1NockBushingSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::NOCK_BUSHING;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V1ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V1NockBushingSpecSubmissionCreate>(V1ComponentType::NOCK_BUSHING)});
  }
};

// The one shaft-fitted kind with a field beyond the tag. Keeping weight_loc_in here and not in the
// base makes it an unknown key, and so an error, for the other three.
struct V1PointAdapterSpecSubmissionCreate : vschema::Model<V1PointAdapterSpecSubmissionCreate, detail::V1ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V1PointAdapterSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::POINT_ADAPTER;
  std::optional<double> weight_loc_in;
  static constexpr auto fields() {
    using R = V1PointAdapterSpecSubmissionCreate;
    return std::tuple_cat(
        detail::V1ShaftFitSpecBase::fields(),
        std::tuple{detail::kind_field<R>(V1ComponentType::POINT_ADAPTER),
                   vschema::field("weight_loc_in", &R::weight_loc_in, detail::OptionalWeightLocation).default_none()});
  }
};

// Same keys as the nock bushing, so input for one fits the other in all but the tag. The literal
// is what keeps them apart: "nock_bushing" is refused here.
struct V1FrontCollarSpecSubmissionCreate : vschema::Model<V1FrontCollarSpecSubmissionCreate, detail::V1ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V1FrontCollarSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::FRONT_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V1ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V1FrontCollarSpecSubmissionCreate>(V1ComponentType::FRONT_COLLAR)});
  }
};

// Its table also starts from V1ShaftFitSpecBase, so a change to that base moves this payload's
// wire form together with the other three.
struct V1NockCollarSpecSubmissionCreate : vschema::Model<V1NockCollarSpecSubmissionCreate, detail::V1ShaftFitSpecBase> {
  static constexpr std::string_view model_name = "V1NockCollarSpecSubmissionCreate";
  V1ComponentType component_type = V1ComponentType::NOCK_COLLAR;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V1ShaftFitSpecBase::fields(),
                          std::tuple{detail::kind_field<V1NockCollarSpecSubmissionCreate>(V1ComponentType::NOCK_COLLAR)});
  }
};

// The specification payloads, told apart by `component_type`, in the order
// of `V1ComponentType`.
using V1SpecCreate =
    std::variant<V1ShaftSpecSubmissionCreate, V1FletchSpecSubmissionCreate, V1PointSpecSubmissionCreate,
                 V1NockSpecSubmissionCreate, V1WeightSpecSubmissionCreate, V1WrapSpecSubmissionCreate,
                 V1NockBushingSpecSubmissionCreate, V1PointAdapterSpecSubmissionCreate, V1FrontCollarSpecSubmissionCreate,
                 V1NockCollarSpecSubmissionCreate>;

// ---------------------------------------------------------------------------
// Items and the request.
namespace detail {
// Holds what the three item kinds have in common. The payload stays out because its type differs
// for each kind.
struct V1SubmissionItemBase : vschema::Model<V1SubmissionItemBase, StrictWireModel> {
  static constexpr std::string_view model_name = "_V1SubmissionItemBase";
  // Declared once for all items, so the derived records share this member and must set it
  // themselves. The table entry here accepts any kind; the derived tables add one that pins it.
  V1EntityType entity_type = V1EntityType::MANUFACTURER;
  Uuid client_entity_uid{};
  // May be left out, unlike client_entity_uid. No rule in these records compares the two
  // identifiers or looks for duplicates between items.
  std::optional<Uuid> upstream_uid;
  static constexpr auto fields() {
    using R = V1SubmissionItemBase;
    return std::tuple{vschema::field("entity_type", &R::entity_type), vschema::field("client_entity_uid", &R::client_entity_uid),
                      vschema::field("upstream_uid", &R::upstream_uid).default_none()};
  }
};
// Counterpart of kind_field for items. The member pointer names the base, where entity_type is
// stored. An item table thus lists entity_type twice, first the base's open entry and then this
// one with the literal and the default, so keep the base's table first in tuple_cat.
template <class R>
constexpr auto entity_field(V1EntityType kind) {
  return vschema::field("entity_type", &V1SubmissionItemBase::entity_type, vschema::literal(kind)).default_value(kind);
}
}  // namespace detail

struct V1ManufacturerItem : vschema::Model<V1ManufacturerItem, detail::V1SubmissionItemBase> {
  static constexpr std::string_view model_name = "V1ManufacturerItem";
  // Restates the value the base already starts with, so this item does not depend on that choice.
  // Because the items have constructors they are not aggregates: build one first, then assign its
  // members.
  V1ManufacturerItem() { entity_type = V1EntityType::MANUFACTURER; }
  V1ManufacturerSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(detail::V1SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V1ManufacturerItem>(V1EntityType::MANUFACTURER),
                                     vschema::field("payload", &V1ManufacturerItem::payload)});
  }
};

struct V1ModelItem : vschema::Model<V1ModelItem, detail::V1SubmissionItemBase> {
  static constexpr std::string_view model_name = "V1ModelItem";
  // Needed: the base starts as MANUFACTURER, so without this a model item built in C++ would carry
  // the wrong tag.
  V1ModelItem() { entity_type = V1EntityType::MODEL; }
  V1ModelSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(
        detail::V1SubmissionItemBase::fields(),
        std::tuple{detail::entity_field<V1ModelItem>(V1EntityType::MODEL), vschema::field("payload", &V1ModelItem::payload)});
  }
};

// The second level of selection happens here. An item with entity_type "spec" arrives at this
// record, and the component_type inside its payload then picks the alternative: "nock" gives
// V1NockSpecSubmissionCreate.
struct V1SpecItem : vschema::Model<V1SpecItem, detail::V1SubmissionItemBase> {
  static constexpr std::string_view model_name = "V1SpecItem";
  V1SpecItem() { entity_type = V1EntityType::SPEC; }
  // A std::variant starts with its first alternative, so an item built in C++ holds an empty shaft
  // payload until another is assigned.
  V1SpecCreate payload;
  static constexpr auto fields() {
    // The discriminator named for the payload is a key inside the payload, not beside it. Each
    // alternative must therefore have a field of exactly that name with its own literal, as
    // kind_field provides.
    return std::tuple_cat(detail::V1SubmissionItemBase::fields(),
                          std::tuple{detail::entity_field<V1SpecItem>(V1EntityType::SPEC),
                                     vschema::field("payload", &V1SpecItem::payload,
                                                    vschema::tagged<V1SpecCreate>("component_type"))});
  }
};

// The items, told apart by `entity_type`.
using V1SubmissionItem = std::variant<V1ManufacturerItem, V1ModelItem, V1SpecItem>;

// "The complete, explicitly versioned V1 public wire request."
struct V1SubmissionCreateRequest : vschema::Model<V1SubmissionCreateRequest, detail::StrictWireModel> {
  static constexpr std::string_view model_name = "V1SubmissionCreateRequest";
  // Starting at 1 helps only code that builds the record. The table entry has no default, unlike
  // the tags, so a wire request that omits the version is refused and not taken for version 1.
  std::int64_t submission_contract_version = SUBMISSION_CONTRACT_VERSION;
  std::optional<detail::Uuid> basis_catalog_last_saved_uuid7;
  std::optional<std::string> notes_from_submitter;
  // A request built in C++ starts with no items, a state that validation would refuse. The minimum
  // is checked when input is validated, not when the member is changed.
  std::vector<V1SubmissionItem> items;
  // Two checks guard the version and their order matters: before() tests the raw value's type,
  // then the literal tests the number. So 1 passes both, 2 fails at the literal, and "1" already
  // fails at the type. The version stands first, which also makes it the first key of a dump.
  static constexpr auto fields() {
    using R = V1SubmissionCreateRequest;
    return std::tuple{
        vschema::field("submission_contract_version", &R::submission_contract_version,
                       vschema::literal(SUBMISSION_CONTRACT_VERSION))
            .before(&detail::require_strict_version_one),
        vschema::field("basis_catalog_last_saved_uuid7", &R::basis_catalog_last_saved_uuid7).default_none(),
        vschema::field("notes_from_submitter", &R::notes_from_submitter).default_none(),
        vschema::field("items", &R::items, vschema::list_of(vschema::tagged<V1SubmissionItem>("entity_type")).with_min_length(1))};
  }
};

}  // namespace vxl_shared::contracts::submissions::versions::v1::models

// These records are instantiated once, in models.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::detail::StrictWireModel);
// This list stands after the closing namespace because the records must be complete and are named
// here in full. A record added above needs a line here and its partner in models.cpp; a line
// without its partner leaves no unit that provides the instantiation.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1SpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1ShaftFitSpecBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1ModelSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1NockCollarSpecSubmissionCreate);
// The unions V1SpecCreate and V1SubmissionItem have no line: they are aliases of std::variant and
// not records, and their alternatives are listed one by one.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1SubmissionItemBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1ManufacturerItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1ModelItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1SpecItem);
// Last because it depends on all the others, through its items and their payloads.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::versions::v1::models::V1SubmissionCreateRequest);
