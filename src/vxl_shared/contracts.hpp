#pragma once

// The public namespace of the contracts that cross the boundaries between
// the desktop application, the services and the shared package. It defines
// nothing of its own: every name below is the very entity of the module
// that defines it, in the order of the package's public list; the catalog
// contracts come through their own front, vxl_shared/contracts/catalog.hpp.
// None depends on the catalog's database records or on a database session.
// Including it defines and registers nothing; threads and errors as each
// defining header says.

#include "vxl_shared/contracts/catalog.hpp"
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

using catalog::CatalogEntityType;
using catalog::CommunityLinkState;
using catalog::ComponentCatalogDbAttributes;
using catalog::COMPONENT_CATALOG_VALIDATION_DEFAULTS;
using catalog::ComponentCatalogValidationKey;
using catalog::SPEC_RANGE_KEYS_BY_FIELD;
using catalog::UPDATABLE_SPEC_FIELDS;
using catalog::center_of_gravity_range;
using catalog::external_length_in_range;
using catalog::gpi_range;
using catalog::weight_loc_in_range;
using catalog::length_in_range;
using catalog::weight_gr_range;
using catalog::CatalogValidationPolicy;
using catalog::VALIDATION_POLICY_CONTEXT_KEY;
using catalog::catalog_validation_context;
using catalog::default_catalog_validation_policy;
using catalog::validate_catalog_model_create_for_persistence;
using catalog::validate_catalog_spec_create;
using catalog::validate_catalog_spec_create_for_persistence;
using catalog::CommunityLinkBaseSchema;
using catalog::CommunityLinkRead;
using catalog::CommunityLinkCreate;
using catalog::CatalogSpecData;
using catalog::ManufacturerBaseSchema;
using catalog::ManufacturerCreate;
using catalog::ManufacturerRead;
using catalog::ModelBaseSchema;
using catalog::ModelCreate;
using catalog::ModelRead;
using catalog::SpecBaseSchema;
using catalog::ShaftSpecBaseSchema;
using catalog::ShaftSpecCreate;
using catalog::ShaftSpecRead;
using catalog::FletchSpecBaseSchema;
using catalog::FletchSpecCreate;
using catalog::FletchSpecRead;
using catalog::WeightSpecBaseSchema;
using catalog::WeightSpecCreate;
using catalog::WeightSpecRead;
using catalog::WrapSpecBaseSchema;
using catalog::WrapSpecCreate;
using catalog::WrapSpecRead;
using catalog::PointSpecBaseSchema;
using catalog::PointSpecCreate;
using catalog::PointSpecRead;
using catalog::PointAdapterSpecBaseSchema;
using catalog::PointAdapterSpecCreate;
using catalog::PointAdapterSpecRead;
using catalog::NockSpecBaseSchema;
using catalog::NockSpecCreate;
using catalog::NockSpecRead;
using catalog::NockBushingSpecBaseSchema;
using catalog::NockBushingSpecCreate;
using catalog::NockBushingSpecRead;
using catalog::FrontCollarSpecBaseSchema;
using catalog::FrontCollarSpecCreate;
using catalog::FrontCollarSpecRead;
using catalog::NockCollarSpecBaseSchema;
using catalog::NockCollarSpecCreate;
using catalog::NockCollarSpecRead;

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

using ::vxl_shared::core::validation::ranges::FloatRange;
using ::vxl_shared::core::validation::ranges::IntRange;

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
