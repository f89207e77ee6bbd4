/*
 * Supplies the text rules and the raw version check that the field descriptions in models.hpp
 * attach by address, then instantiates the records declared there. A field rule takes the value
 * already read for its field and returns the text to store, or throws ValueError to refuse it. The
 * version check differs: it sees the raw value and hands it back unchanged for the literal check
 * that follows. The functions keep no state, so they can run in any order and on any thread.
 */
#include "vxl_shared/contracts/submissions/versions/v2/models.hpp"

#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::submissions::versions::v2::models::detail {

namespace pystr = ::core::utils::pystr;
namespace value = ::core::utils::value;

namespace {
// Entries are compared with text already stripped and lower-cased, so a new one must be written
// that way; "N/A" here would never match.
constexpr std::array<std::string_view, 3> kPointSizePlaceholders{"none", "unknown", "n/a"};
}

// Null is returned before any text work, so an absent size stays distinct from a blank one. " 5/16
// IN " is stored as "5/16 in", while " N/A " becomes "n/a" and is refused.
std::optional<std::string> normalize_point_size(std::optional<std::string> v) {
  if (!v) return std::nullopt;
  std::string normalized = pystr::lower(pystr::strip(*v));
  // Blank text needs its own test because the placeholder list has no empty entry.
  bool refused = normalized.empty();
  for (const auto p : kPointSizePlaceholders) refused = refused || normalized == p;
  if (refused) throw ::core::utils::ValueError("Point size must be a known, nonblank designation");
  return normalized;
}

// Never refuses: " Wide " becomes "wide" and "   " becomes "unknown", the very word that a point
// size may not be.
std::string validate_width(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

// The emptiness test follows the strip, so "   " is refused just as "" is.
std::string validate_shaft(std::string v) {
  std::string trimmed = pystr::strip(v);
  if (trimmed.empty()) throw ::core::utils::ValueError("Shaft is required");
  return trimmed;
}

// Looks at the type alone: 3 passes here and is left for the literal check to refuse.
value::Value require_strict_version_two(const value::Value& v) {
  if (!v.is_int()) throw ::core::utils::ValueError("submission_contract_version must be the integer 2");
  return v;
}

}  // namespace vxl_shared::contracts::submissions::versions::v2::models::detail

// This list matches the VXL_RECORD_INSTANTIATED_ELSEWHERE list at the end of models.hpp name for
// name, bases included; a record added to one list must be added to the other.
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::detail::StrictWireModel);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2SpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2ShaftFitSpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2ModelSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2NockCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::detail::V2SubmissionItemBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2ManufacturerItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2ModelItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2SpecItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v2::models::V2SubmissionCreateRequest);
