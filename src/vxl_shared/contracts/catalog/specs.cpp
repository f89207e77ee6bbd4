#include "vxl_shared/contracts/catalog/specs.hpp"

#include <utility>

#include "vxl_shared/core/tools/string_tools.hpp"
#include "vxl_shared/core/validation/identity.hpp"

namespace vxl_shared::contracts::catalog::specs::detail {

namespace identity = ::vxl_shared::core::validation::identity;

std::optional<std::string> validate_fit_size(std::optional<std::string> value) {
  if (!value) return std::nullopt;
  return identity::normalize_fit_size(std::optional<std::string_view>(*value));
}

std::string validate_width(std::string v) {
  std::string normalized = ::vxl_shared::core::tools::string_tools::string_normalize(std::string_view(v));
  if (normalized.empty()) return "unknown";
  return normalized;
}

std::string validate_shaft(std::string value) { return identity::normalize_shaft(std::string_view(value)); }

}  // namespace vxl_shared::contracts::catalog::specs::detail
