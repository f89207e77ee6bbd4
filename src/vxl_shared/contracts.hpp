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
#include "vxl_shared/contracts/submissions.hpp"
#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"
#include "vxl_shared/core/enums.hpp"
#include "vxl_shared/core/validation/ranges.hpp"

namespace vxl_shared::contracts {

using ::vxl_shared::core::enums::ComponentType;
using ::vxl_shared::core::validation::ranges::FloatRange;
using ::vxl_shared::core::validation::ranges::IntRange;

using submissions::SUBMISSION_CONTRACT_VERSION;
using submissions::V2SubmissionCreateRequest;
using submissions::V2_SUBMISSION_CONTRACT_VERSION;

using community_capabilities::CommunityCapabilitiesResponse;

using submissions::FrontCollarSpecSubmissionCreate;
using submissions::ManufacturerItem;
using submissions::ManufacturerSubmissionCreate;
using submissions::ModelItem;
using submissions::ModelSubmissionCreate;
using submissions::NockBushingSpecSubmissionCreate;
using submissions::NockSpecSubmissionCreate;
using submissions::PointAdapterSpecSubmissionCreate;
using submissions::PointSpecSubmissionCreate;
using submissions::NockCollarSpecSubmissionCreate;
using submissions::ShaftSpecSubmissionCreate;
using submissions::SpecCreate;
using submissions::SpecItem;
using submissions::SubmissionCreateRequest;
using submissions::SubmissionItemBase;
using submissions::SubmissionItemDto;
using submissions::SubmissionResponse;
using submissions::SubmissionStatus;
using submissions::FletchSpecSubmissionCreate;
using submissions::WeightSpecSubmissionCreate;
using submissions::WrapSpecSubmissionCreate;
using submissions::validate_submission_create_request;
using submissions::validate_submission_spec_create;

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

using submissions::versions::v3::V3_SUBMISSION_CONTRACT_VERSION;
using submissions::versions::v3::V3SubmissionCreateRequest;
using submissions::validation_entrypoints::serialize_submission_create_request;

}  // namespace vxl_shared::contracts
