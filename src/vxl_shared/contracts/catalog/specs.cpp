/*
 * Cleans the text fields of the component specifications and provides the one place where their
 * record templates are instantiated. The field lists in the header name these functions as
 * validators, so each receives a value already checked as text and returns what the record stores.
 * The cleaning itself is delegated to the shared identity and string helpers.
 */
#include "vxl_shared/contracts/catalog/specs.hpp"

#include <utility>

#include "vxl_shared/core/tools/string_tools.hpp"
#include "vxl_shared/core/validation/identity.hpp"

namespace vxl_shared::contracts::catalog::specs::detail {

namespace identity = ::vxl_shared::core::validation::identity;

// Null returns before the normaliser runs, so a missing fit size stays null. The view handed on
// points into the by-value parameter, which outlives the call.
std::optional<std::string> validate_fit_size(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  return identity::normalize_fit_size(std::optional<std::string_view>(*value));
}

// Emptiness is tested after normalising, so "   " becomes "unknown" just as "" does, while " Wide
// " is stored as "wide".
std::string validate_width(std::string v) {
  std::string normalized = ::vxl_shared::core::tools::string_tools::string_normalize(std::string_view(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

// Unlike the width there is no fallback text: a blank designation is left to normalize_shaft to
// refuse.
std::string validate_shaft(std::string value) { return identity::normalize_shaft(std::string_view(value)); }

}  // namespace vxl_shared::contracts::catalog::specs::detail

// This list must match the header's VXL_RECORD_INSTANTIATED_ELSEWHERE list, a base and a Create
// form per kind; a new record needs a line in both.
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::ShaftSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::ShaftSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::FletchSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::FletchSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::PointSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::PointSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::WeightSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::WeightSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::WrapSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::WrapSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockBushingSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockBushingSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::PointAdapterSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::PointAdapterSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::FrontCollarSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::FrontCollarSpecCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockCollarSpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::specs::NockCollarSpecCreate);
