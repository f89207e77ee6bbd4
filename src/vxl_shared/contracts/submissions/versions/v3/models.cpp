/*
 * Holds the hooks that the `fields()` tables in the header attach to single fields, and
 * instantiates the records once for the whole program. The three text rules share one path: strip,
 * lower-case, then decide what a blank means, which is a ValueError for fit size and shaft but a
 * substitute text for width. The version rule looks only at the type of the raw value and leaves
 * the number to the literal check that follows it. No hook keeps state between calls.
 */
#include "vxl_shared/contracts/submissions/versions/v3/models.hpp"

#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::submissions::versions::v3::models::detail {

namespace pystr = ::core::utils::pystr;
namespace value = ::core::utils::value;

namespace {
// Compared with text that is already stripped and lower-cased, so an entry containing a capital or
// an outer space could never match. The empty text is tested apart.
constexpr std::array<std::string_view, 7> kFitSizePlaceholders{"-", "?", "n/a", "na", "none", "tbd", "unknown"};
}

// Null returns before any text work, so an absent size is not mistaken for a blank one. " N/A "
// becomes "n/a" and is refused, while " 5/16 " comes back as "5/16".
std::optional<std::string> normalize_fit_size(std::optional<std::string> v) {
  if (!v) return std::nullopt;
  std::string normalized = pystr::lower(pystr::strip(*v));
  bool refused = normalized.empty();
  for (const auto p : kFitSizePlaceholders) refused = refused || normalized == p;
  if (refused) throw ::core::utils::ValueError("Fit size must be a known, nonblank designation");
  return normalized;
}

// A blank is replaced here, not refused: "  " gives "unknown", a word that normalize_fit_size
// rejects. " Wide " gives "wide".
std::string validate_width(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

// The blank test follows the strip, so text made only of spaces is refused as well.
std::string validate_shaft(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) throw ::core::utils::ValueError("Shaft is required");
  return normalized;
}

// Runs before the field's own conversion, while the raw type is still visible. The integer 4
// passes here and is then refused by the literal check.
value::Value require_strict_version_three(const value::Value& v) {
  if (!v.is_int()) throw ::core::utils::ValueError("submission_contract_version must be the integer 3");
  return v;
}

}  // namespace vxl_shared::contracts::submissions::versions::v3::models::detail

// Pairs with the VXL_RECORD_INSTANTIATED_ELSEWHERE lines that end the header, in the same order; a
// new record needs a line in both lists.
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::detail::StrictWireModel);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3SpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3ShaftFitSpecBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3ManufacturerSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3ModelSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3ShaftSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3FletchSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3PointSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3NockSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3WeightSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3WrapSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3NockBushingSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3PointAdapterSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3FrontCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3NockCollarSpecSubmissionCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::detail::V3SubmissionItemBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3ManufacturerItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3ModelItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3SpecItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::versions::v3::models::V3SubmissionCreateRequest);
