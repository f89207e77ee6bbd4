#pragma once

// Frozen read-only community API capability response contract: the
// submission contract versions the community service supports, as positive
// strict integers of any size, unique, in the order received. Validation
// returns a complete record or throws ::core::utils::validation::
// ValidationError; a validated record refuses assignment. Records are values,
// safe to read from any threads.

#include <string_view>
#include <tuple>
#include <vector>

#include "core/utils/validation.hpp"

namespace vxl_shared::contracts::community_capabilities {

namespace detail {
std::vector<::core::utils::value::BigInt> validate_versions(std::vector<::core::utils::value::BigInt> versions);
}  // namespace detail

// Stable response shape for community API capability discovery.
struct CommunityCapabilitiesResponse : ::core::utils::validation::Model<CommunityCapabilitiesResponse> {
  static constexpr std::string_view model_name = "CommunityCapabilitiesResponse";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid,
                                                            .frozen = true};
  std::vector<::core::utils::value::BigInt> supported_submission_contract_versions;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::field("supported_submission_contract_versions",
                               &CommunityCapabilitiesResponse::supported_submission_contract_versions,
                               v::list_of(v::BigIntSchema{}.with_strict()))
                          .after(&detail::validate_versions)};
  }
};

}  // namespace vxl_shared::contracts::community_capabilities
