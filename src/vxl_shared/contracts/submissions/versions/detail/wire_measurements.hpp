#pragma once

// The measurement types of the submission wire versions: the shared
// foundation's parsed values, each followed by one range check whose label
// and two `CatalogValidationPolicy` limits are read anew on every check from
// the policy found in the validation context. They hold no field table: each
// version declares its own records and fields. Constants only; any thread.

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/catalog/validation.hpp"
#include "vxl_shared/core/validation/tools.hpp"

namespace vxl_shared::contracts::submissions::versions::detail::wire_measurements {

namespace vschema = ::core::utils::validation;
using Policy = ::vxl_shared::contracts::catalog::validation::CatalogValidationPolicy;
using ::vxl_shared::contracts::catalog::validation::policy_limit;
namespace tools = ::vxl_shared::core::validation::tools;

inline constexpr auto Length = vschema::then(
    tools::ParsedFloat, tools::in_policy_range<Policy>(&policy_limit<&Policy::min_length_in>,
                                                       &policy_limit<&Policy::max_length_in>, "Overall Length"));
inline constexpr auto Weight = vschema::then(
    tools::ParsedFloat,
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_weight_gr>, &policy_limit<&Policy::max_weight_gr>, "Weight"));
inline constexpr auto Gpi = vschema::then(
    tools::ParsedFloat,
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_gpi>, &policy_limit<&Policy::max_gpi>, "Shaft GPI"));
inline constexpr auto OptionalLength = vschema::then(
    tools::OptionalParsedFloat, tools::in_policy_range<Policy>(&policy_limit<&Policy::min_length_in>,
                                                               &policy_limit<&Policy::max_length_in>, "Overall Length"));
inline constexpr auto OptionalExternalLength = vschema::then(
    tools::OptionalParsedFloat,
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_external_length_in>,
                                   &policy_limit<&Policy::max_external_length_in>, "External Length"));
inline constexpr auto OptionalCenterOfGravity = vschema::then(
    tools::OptionalParsedFloat,
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_center_of_gravity>,
                                   &policy_limit<&Policy::max_center_of_gravity>, "Center of Gravity"));
inline constexpr auto OptionalWeightLocation = vschema::then(
    tools::OptionalParsedFloat,
    tools::in_policy_range<Policy>(&policy_limit<&Policy::min_weight_loc_in>, &policy_limit<&Policy::max_weight_loc_in>,
                                   "Weight Location"));
inline constexpr auto Diameter = tools::OptionalNonNegativeParsedFloat;

}  // namespace vxl_shared::contracts::submissions::versions::detail::wire_measurements
