#pragma once

// The Create forms of the catalog entities that are not specifications,
// and, under this header's namespace, the ten spec Create forms (the very
// types of `specs`, named by using-declarations).
//
// `ManufacturerCreate`, `ModelCreate` and `CommunityLinkCreate` keep their
// base schema's fields unchanged and refuse unknown keys (one
// `extra_forbidden` entry per key). The manufacturer and model forms add
// one computed field each, `normalized_name` and `normalized_model`:
// `string_normalize` of the current `name` / `model` (Unicode strip, then
// Python's full lower-casing), worked out on every read and every dump, so
// it follows a later assignment; dumped after the declared fields unless
// computed fields are excluded; never an input (a key of that name is
// `extra_forbidden`, even when its value is the computed one). Model
// `mfr_uid` stays optional: the persistence entry point demands it. None of
// the three reads a validation context.
//
// Records are plain values (core/utils/validation/record.hpp): validation
// throws one ValidationError holding every entry; the computed fields throw
// nothing but std::bad_alloc. Any number of threads may validate at once.

#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/base.hpp"
#include "vxl_shared/contracts/catalog/specs.hpp"
#include "vxl_shared/core/tools/string_tools.hpp"

namespace vxl_shared::contracts::catalog::create {

namespace vschema = ::core::utils::validation;

using specs::FletchSpecCreate;
using specs::FrontCollarSpecCreate;
using specs::NockBushingSpecCreate;
using specs::NockCollarSpecCreate;
using specs::NockSpecCreate;
using specs::PointAdapterSpecCreate;
using specs::PointSpecCreate;
using specs::ShaftSpecCreate;
using specs::WeightSpecCreate;
using specs::WrapSpecCreate;

struct ManufacturerCreate : vschema::Model<ManufacturerCreate, base::ManufacturerBaseSchema> {
  static constexpr std::string_view model_name = "ManufacturerCreate";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  std::string normalized_name() const { return ::vxl_shared::core::tools::string_tools::string_normalize(std::string_view(name)); }
  static constexpr auto fields() {
    return std::tuple_cat(base::ManufacturerBaseSchema::fields(),
                          std::tuple{vschema::computed("normalized_name", &ManufacturerCreate::normalized_name)});
  }
};

struct ModelCreate : vschema::Model<ModelCreate, base::ModelBaseSchema> {
  static constexpr std::string_view model_name = "ModelCreate";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  std::string normalized_model() const { return ::vxl_shared::core::tools::string_tools::string_normalize(std::string_view(model)); }
  static constexpr auto fields() {
    return std::tuple_cat(base::ModelBaseSchema::fields(),
                          std::tuple{vschema::computed("normalized_model", &ModelCreate::normalized_model)});
  }
};

struct CommunityLinkCreate : vschema::Model<CommunityLinkCreate, base::CommunityLinkBaseSchema> {
  static constexpr std::string_view model_name = "CommunityLinkCreate";
  static constexpr vschema::Config config{.extra = vschema::Extra::forbid};
  static constexpr auto fields() { return base::CommunityLinkBaseSchema::fields(); }
};

}  // namespace vxl_shared::contracts::catalog::create

// These records are instantiated once, in create.cpp.
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::create::ManufacturerCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::create::ModelCreate);
VXL_RECORD_INSTANTIATED_ELSEWHERE(vxl_shared::contracts::catalog::create::CommunityLinkCreate);
