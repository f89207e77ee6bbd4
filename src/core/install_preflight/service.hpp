#pragma once

// The assessment service: the eligibility check of one request and the
// identity of the target release.

#include <optional>
#include <string>

#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/request.hpp"

namespace core::install_preflight {

// Runs the whole read-only check. With no environment, the production one
// (PreflightEnvironment::defaults()) is made for this call. Throws
// PreflightRequestError for an invalid request; a verdict is never an error.
contracts::EligibilityResult assess_eligibility(const PreflightRequest& request,
                                                const PreflightEnvironment* environment = nullptr);

// The first difference between the installer's expectations and the target:
// the version first, then the policy fingerprint; none when both agree.
std::optional<std::string> binding_mismatch(const PreflightRequest& request,
                                            const contracts::TargetIdentity& target);

// The identity of the target release: version, policy fingerprint, heads.
contracts::TargetIdentity target_identity();

}  // namespace core::install_preflight
