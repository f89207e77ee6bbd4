/*
 * Checks advertised versions, refusing a value below one or a repeat, and hands the list back in
 * received order; an empty list passes.
 */
#include "vxl_shared/contracts/community_capabilities.hpp"

#include <algorithm>

#include "core/utils/errors.hpp"

namespace vxl_shared::contracts::community_capabilities::detail {

std::vector<::core::utils::value::BigInt> validate_versions(std::vector<::core::utils::value::BigInt> versions) {
  const ::core::utils::value::BigInt one(1);
  for (const auto& x : versions)
    if (x < one) throw ::core::utils::ValueError("advertised submission contract versions must be positive");
  // Sorting a copy puts equal values side by side: 3, 1, 3 becomes 1, 3, 3 and is refused.
  std::vector<::core::utils::value::BigInt> sorted = versions;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
    throw ::core::utils::ValueError("advertised submission contract versions must be unique");
  return versions;
}

}  // namespace vxl_shared::contracts::community_capabilities::detail
