#include "vxl_shared/contracts/submissions/versions/v1/models.hpp"

#include <utility>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::submissions::versions::v1::models::detail {

namespace pystr = ::core::utils::pystr;
namespace value = ::core::utils::value;

std::string validate_width(std::string v) {
  std::string normalized = pystr::lower(pystr::strip(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

std::string validate_shaft(std::string v) {
  std::string trimmed = pystr::strip(v);
  if (trimmed.empty()) throw ::core::utils::ValueError("Shaft is required");
  return trimmed;
}

value::Value require_strict_version_one(const value::Value& v) {
  if (!v.is_int()) throw ::core::utils::ValueError("submission_contract_version must be the integer 1");
  return v;
}

}  // namespace vxl_shared::contracts::submissions::versions::v1::models::detail
