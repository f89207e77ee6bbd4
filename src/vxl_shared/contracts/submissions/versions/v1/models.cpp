/*
 * Supplies the rules that the field tables of models.hpp name by pointer, and instantiates the
 * version-1 records in this one unit. The two text rules run after a value has been read as text
 * and return what is stored; the version rule runs before the literal check, on the raw value.
 * Each works on its argument alone and refuses by throwing ValueError.
 */
#include "vxl_shared/contracts/submissions/versions/v1/models.hpp"

#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::submissions::versions::v1::models::detail {

namespace pystr = ::core::utils::pystr;
namespace value = ::core::utils::value;

// Emptiness is tested after stripping, so blank text counts as empty: "  Wide " is stored as
// "wide", and "   " as "unknown".
std::string validate_width(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

// Returns the stripped text, not the text as sent: " ABC " is stored as "ABC", while "  " strips
// to nothing and throws.
std::string validate_shaft(std::string v) {
  std::string trimmed = pystr::strip(v);
  if (trimmed.empty()) throw ::core::utils::ValueError("Shaft is required");
  return trimmed;
}

// Checks the type only and leaves the number to the literal: 2 passes here unchanged and is
// refused there.
value::Value require_strict_version_one(const value::Value& v) {
  if (!v.is_int()) throw ::core::utils::ValueError("submission_contract_version must be the integer 1");
  return v;
}

}  // namespace vxl_shared::contracts::submissions::versions::v1::models::detail

// Each line here answers one VXL_RECORD_INSTANTIATED_ELSEWHERE line in models.hpp, so a record
// added or renamed must change in both lists.
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::detail::StrictWireModel);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1SpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1ShaftFitSpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1ModelSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1NockCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::detail::V1SubmissionItemBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1ManufacturerItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1ModelItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1SpecItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v1::models::V1SubmissionCreateRequest);
