#pragma once

// The four validated records from which the catalog create, read and spec
// records derive: manufacturer, model, spec and community link, in their
// lenient base shape.
//
// These are staging and ingestion contracts: the relationship identifiers
// `mfr_uid` (of a model) and `mdl_uid` (of a spec) may be null, so that
// desktop and internal flows (form capture, CSV import, community sync) can
// build records before their parents are stored and resolve the identifiers
// afterwards. A record bound for storage passes the persistence checks of
// the catalog validation entry points, which refuse a missing identifier;
// public submissions use the strict submission forms, which require it.
//
// `SpecBaseSchema`, and every record derived from it, refuses unknown keys
// (one `extra_forbidden` entry per key, after the field entries, in input
// order); the other three ignore and drop them. Otherwise the validation
// layer's defaults hold: lax conversion, mutable records. UUIDs are of any
// version, read in every form the layer reads (braces, no hyphens, upper
// case) and written lower-case hyphenated in JSON mode; time stamps keep
// their zone or its absence, nothing is converted. `link_state` is free
// text defaulting to "unlinked".
//
// Records are plain values (see core/utils/validation/record.hpp):
// validation throws one ValidationError holding every entry.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "core/utils/value.hpp"
#include "vxl_shared/contracts/catalog/enums.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::contracts::catalog::base {

namespace vschema = ::core::utils::validation;
using ::vxl_shared::core::enums::ComponentType;

struct ManufacturerBaseSchema : vschema::Model<ManufacturerBaseSchema> {
  static constexpr std::string_view model_name = "ManufacturerBaseSchema";
  std::string name;
  static constexpr auto fields() { return std::tuple{vschema::field("name", &ManufacturerBaseSchema::name)}; }
};

struct ModelBaseSchema : vschema::Model<ModelBaseSchema> {
  static constexpr std::string_view model_name = "ModelBaseSchema";
  ComponentType component_type = ComponentType::FLETCHING;
  std::string model;
  std::optional<::core::utils::value::Uuid> mfr_uid;
  static constexpr auto fields() {
    return std::tuple{vschema::field("component_type", &ModelBaseSchema::component_type),
                      vschema::field("model", &ModelBaseSchema::model),
                      vschema::field("mfr_uid", &ModelBaseSchema::mfr_uid).default_none()};
  }
};

struct SpecBaseSchema : vschema::Model<SpecBaseSchema> {
  static constexpr std::string_view model_name = "SpecBaseSchema";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  ComponentType component_type = ComponentType::FLETCHING;
  std::optional<::core::utils::value::Uuid> mdl_uid;
  static constexpr auto fields() {
    return std::tuple{vschema::field("component_type", &SpecBaseSchema::component_type),
                      vschema::field("mdl_uid", &SpecBaseSchema::mdl_uid).default_none()};
  }
};

struct CommunityLinkBaseSchema : vschema::Model<CommunityLinkBaseSchema> {
  static constexpr std::string_view model_name = "CommunityLinkBaseSchema";
  using CatalogEntityType = ::vxl_shared::contracts::catalog::enums::CatalogEntityType;
  CatalogEntityType entity_type{};
  ::core::utils::value::Uuid local_uid{};
  std::optional<::core::utils::value::Uuid> community_uid;
  std::string link_state = "unlinked";
  std::optional<::core::utils::value::Uuid> submission_uid;
  std::optional<::core::utils::value::DateTime> submitted_at;
  std::optional<::core::utils::value::DateTime> resolved_at;
  std::optional<std::string> community_snapshot_id;
  std::optional<std::string> local_content_hash;
  std::optional<std::string> community_content_hash;
  static constexpr auto fields() {
    using R = CommunityLinkBaseSchema;
    return std::tuple{
        vschema::field("entity_type", &R::entity_type),
        vschema::field("local_uid", &R::local_uid),
        vschema::field("community_uid", &R::community_uid).default_none(),
        vschema::field("link_state", &R::link_state)
            .default_value(vschema::enum_text(::vxl_shared::contracts::catalog::enums::CommunityLinkState::unlinked)),
        vschema::field("submission_uid", &R::submission_uid).default_none(),
        vschema::field("submitted_at", &R::submitted_at).default_none(),
        vschema::field("resolved_at", &R::resolved_at).default_none(),
        vschema::field("community_snapshot_id", &R::community_snapshot_id).default_none(),
        vschema::field("local_content_hash", &R::local_content_hash).default_none(),
        vschema::field("community_content_hash", &R::community_content_hash).default_none()};
  }
};

}  // namespace vxl_shared::contracts::catalog::base

// These records are instantiated once, in base.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::base::ManufacturerBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::base::ModelBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::base::SpecBaseSchema);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::base::CommunityLinkBaseSchema);
