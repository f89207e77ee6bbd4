// TEMPORARY: stands in for the assessment service and the target identity
// until they land; delete this file then.

#include "core/install_preflight/service.hpp"

#include "core/utils/errors.hpp"

namespace core::install_preflight {

contracts::EligibilityResult assess_eligibility(const PreflightRequest& request,
                                                const PreflightEnvironment* environment) {
  (void)environment;
  request.validate();
  throw core::utils::RuntimeError("The eligibility check is not available in this build.");
}

contracts::TargetIdentity target_identity() {
  throw core::utils::RuntimeError("The target identity is not available in this build.");
}

}  // namespace core::install_preflight
