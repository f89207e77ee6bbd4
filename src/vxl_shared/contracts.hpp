#pragma once

// The public namespace of the contracts that cross the boundaries between
// the desktop application, the services and the shared package. It defines
// nothing of its own: every name below is the very entity of the module
// that defines it. None depends on the catalog's database records or on a
// database session.

#include "vxl_shared/contracts/community_capabilities.hpp"
#include "vxl_shared/contracts/errors.hpp"
#include "vxl_shared/contracts/help_links.hpp"
#include "vxl_shared/contracts/releases.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/validation/ranges.hpp"

namespace vxl_shared::contracts {

using ::vxl_shared::core::enums::ComponentType;
using ::vxl_shared::core::validation::ranges::FloatRange;
using ::vxl_shared::core::validation::ranges::IntRange;

using community_capabilities::CommunityCapabilitiesResponse;

using help_links::HelpLinkCapability;
using help_links::HelpLinkStatus;
using help_links::HelpLinkRequest;
using help_links::HelpLinkResponse;

using errors::ApiErrorCode;
using errors::ApiErrorDetail;
using errors::ApiErrorResponse;
using errors::ApiErrorEnvelope;
using errors::RETRYABLE_ERROR_CODES;
using errors::default_retryable;
using errors::normalize_code;

using releases::DEFAULT_DESKTOP_APP_ID;
using releases::ReleaseChannel;
using releases::DesktopPlatform;
using releases::UpdateAvailability;
using releases::UpdateCheckRequest;
using releases::ReleaseArtifact;
using releases::ReleaseInfo;
using releases::UpdateCheckResponse;

}  // namespace vxl_shared::contracts
