#pragma once

// The preflight's front, under core::install_preflight, in this order:
// ArtifactRole, EligibilityResult, EligibilityStatus, ExitCode, Finding,
// FindingCode, PreflightEnvironment, PreflightRequest, PreflightRequestError,
// TargetIdentity, UserIdentity, assess_eligibility, target_identity. The
// first six and the two identities are the result contracts'
// (core/install_preflight/contracts.hpp); the request, its environment, its
// error and the two operations are the assessment service's
// (core/install_preflight/service.hpp), which declares them in this
// namespace already. Including it loads those two modules and registers
// nothing; it depends on nothing of the desktop application.
//
// Threads and errors: as each module says.

#include "core/install_preflight/contracts.hpp"
#include "core/install_preflight/service.hpp"

namespace core::install_preflight {

using contracts::ArtifactRole;
using contracts::EligibilityResult;
using contracts::EligibilityStatus;
using contracts::ExitCode;
using contracts::Finding;
using contracts::FindingCode;
// PreflightEnvironment, PreflightRequest and PreflightRequestError are
// defined in this namespace (core/install_preflight/request.hpp).
using contracts::TargetIdentity;
using contracts::UserIdentity;
// assess_eligibility and target_identity are defined in this namespace
// (core/install_preflight/service.hpp).

}  // namespace core::install_preflight
