#include "vxl_shared/contracts/submissions/versions/v3/models.hpp"

#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::submissions::versions::v3::models::detail {

namespace pystr = ::core::utils::pystr;
namespace value = ::core::utils::value;

namespace {
constexpr std::array<std::string_view, 7> kFitSizePlaceholders{"-", "?", "n/a", "na", "none", "tbd", "unknown"};
}

std::optional<std::string> normalize_fit_size(std::optional<std::string> v) {
  if (!v) return std::nullopt;
  std::string normalized = pystr::lower(pystr::strip(*v));
  bool refused = normalized.empty();
  for (const auto p : kFitSizePlaceholders) refused = refused || normalized == p;
  if (refused) throw ::core::utils::ValueError("Fit size must be a known, nonblank designation");
  return normalized;
}

std::string validate_width(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

std::string validate_shaft(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) throw ::core::utils::ValueError("Shaft is required");
  return normalized;
}

value::Value require_strict_version_three(const value::Value& v) {
  if (!v.is_int()) throw ::core::utils::ValueError("submission_contract_version must be the integer 3");
  return v;
}

}  // namespace vxl_shared::contracts::submissions::versions::v3::models::detail
