// TEMPORARY: stands in for the assessment service until it lands; delete
// this file then. The stand-in check ends as the real one does when its first
// step fails unexpectedly.

#include "core/install_preflight/service.hpp"

#include "core/utils/errors.hpp"

namespace core::install_preflight {

contracts::EligibilityResult assess_eligibility(const PreflightRequest& request,
                                                const PreflightEnvironment* environment) {
  request.validate();
  const PreflightEnvironment env = environment ? *environment : PreflightEnvironment::defaults();
  const std::string started = isoformat(env.now());
  contracts::Finding finding{contracts::FindingCode::INTERNAL_ERROR,
                             "The compatibility check failed unexpectedly.",
                             std::nullopt,
                             std::nullopt,
                             std::nullopt,
                             {},
                             "RuntimeError: The target identity is not available in this build."};
  std::vector<contracts::Finding> findings{finding};
  return contracts::EligibilityResult{contracts::aggregate_status(findings),
                                      request.session_id,
                                      normal_destination(request.destination),
                                      std::nullopt,
                                      std::nullopt,
                                      findings,
                                      started,
                                      isoformat(env.now())};
}

}  // namespace core::install_preflight
