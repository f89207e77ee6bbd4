#pragma once

// The items of a catalog submission: one item proposes one new catalog
// entity (a manufacturer, a model or a component spec), names it by the
// submitter's own identifier and wraps the strict payload of its kind.
//
// - `SubmissionItemBase`: `entity_type` (`CatalogEntityType`, required),
//   `client_entity_uid` (UUID, required: the identifier sibling items refer
//   to), `upstream_uid` (UUID or null, default null: the entity on the
//   community catalog's side; nothing here reads it). Unknown keys refused.
// - `ManufacturerItem`, `ModelItem`, `SpecItem` derive from it, narrow
//   `entity_type` in its first place to their one kind (also its default;
//   any other value is `literal_error`) and add `payload`. Every item lists
//   `entity_type`, `client_entity_uid`, `upstream_uid`, `payload`.
// - `SpecCreate`: the ten spec payloads as one tagged union keyed by
//   `component_type`, members in the order shaft, fletching, point, nock,
//   weight, wrap, nock bushing, point adapter, front collar, nock collar
//   (which is not `ComponentType`'s order, and is the order in which
//   `union_tag_invalid` lists the expected tags: "<ComponentType.SHAFT:
//   'shaft'>, <ComponentType.FLETCHING: 'fletching'>, ...").
// - `SubmissionItemDto`: the three items as one tagged union keyed by
//   `entity_type` (manufacturer, model, spec).
// A union reads the raw tag first (the value text, exactly, or the member;
// of a built record its attribute) and validates the input as that member
// alone; an absent tag is `union_tag_not_found`, never the member's default;
// an unknown one `union_tag_invalid`. Entries of the chosen member carry the
// tag in their location: `items.2.spec.payload.point.fit_size`. A built
// record whose tag names another member is `model_type` at that member.
//
// An item built directly may omit `entity_type`: it holds its kind but
// counts it unset, so a dump without unset fields has no tag. The
// validation context passes down unchanged; a `SpecItem` fails without it
// at the payload's required measurement. No item checks anything between
// items: that is the request's work.
//
// Records are plain values: validation returns a complete record or throws
// one ValidationError holding every entry. Any number of threads may
// validate at once.

#include <optional>
#include <string_view>
#include <tuple>
#include <variant>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"
#include "vxl_shared/contracts/submissions/create_payloads.hpp"

namespace vxl_shared::contracts::submissions::items {

namespace vschema = ::core::utils::validation;
namespace payloads = ::vxl_shared::contracts::submissions::create_payloads;
using ::vxl_shared::contracts::catalog::enums::CatalogEntityType;

// The spec payloads, told apart by `component_type`.
using SpecCreate =
    std::variant<payloads::ShaftSpecSubmissionCreate, payloads::FletchSpecSubmissionCreate,
                 payloads::PointSpecSubmissionCreate, payloads::NockSpecSubmissionCreate,
                 payloads::WeightSpecSubmissionCreate, payloads::WrapSpecSubmissionCreate,
                 payloads::NockBushingSpecSubmissionCreate, payloads::PointAdapterSpecSubmissionCreate,
                 payloads::FrontCollarSpecSubmissionCreate, payloads::NockCollarSpecSubmissionCreate>;
inline constexpr auto kSpecCreate = vschema::tagged<SpecCreate>("component_type");

struct SubmissionItemBase : vschema::Model<SubmissionItemBase> {
  static constexpr std::string_view model_name = "SubmissionItemBase";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  CatalogEntityType entity_type = CatalogEntityType::manufacturer;
  ::core::utils::value::Uuid client_entity_uid{};
  std::optional<::core::utils::value::Uuid> upstream_uid;
  static constexpr auto fields() {
    using R = SubmissionItemBase;
    return std::tuple{vschema::field("entity_type", &R::entity_type),
                      vschema::field("client_entity_uid", &R::client_entity_uid),
                      vschema::field("upstream_uid", &R::upstream_uid).default_none()};
  }
};

namespace detail {
// `entity_type` narrowed in place to one kind, defaulting to it.
constexpr auto kind_field(CatalogEntityType kind) {
  return vschema::field("entity_type", &SubmissionItemBase::entity_type, vschema::literal(kind)).default_value(kind);
}
}  // namespace detail

struct ManufacturerItem : vschema::Model<ManufacturerItem, SubmissionItemBase> {
  static constexpr std::string_view model_name = "ManufacturerItem";
  payloads::ManufacturerSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(SubmissionItemBase::fields(),
                          std::tuple{detail::kind_field(CatalogEntityType::manufacturer),
                                     vschema::field("payload", &ManufacturerItem::payload)});
  }
};

struct ModelItem : vschema::Model<ModelItem, SubmissionItemBase> {
  static constexpr std::string_view model_name = "ModelItem";
  payloads::ModelSubmissionCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(SubmissionItemBase::fields(), std::tuple{detail::kind_field(CatalogEntityType::model),
                                                                   vschema::field("payload", &ModelItem::payload)});
  }
};

struct SpecItem : vschema::Model<SpecItem, SubmissionItemBase> {
  static constexpr std::string_view model_name = "SpecItem";
  SpecCreate payload;
  static constexpr auto fields() {
    return std::tuple_cat(SubmissionItemBase::fields(),
                          std::tuple{detail::kind_field(CatalogEntityType::spec),
                                     vschema::field("payload", &SpecItem::payload, kSpecCreate)});
  }
};

// The items, told apart by `entity_type`.
using SubmissionItemDto = std::variant<ManufacturerItem, ModelItem, SpecItem>;
inline constexpr auto kSubmissionItemDto = vschema::tagged<SubmissionItemDto>("entity_type");

}  // namespace vxl_shared::contracts::submissions::items

// These records are instantiated once, in items.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::items::SubmissionItemBase);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::items::ManufacturerItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::items::ModelItem);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::submissions::items::SpecItem);
