#pragma once

// Stable pure catalog-submission contracts: the front through which the
// rest of the shared library and its users reach the submission contracts.
// It defines nothing of its own: each name below is the very entity of its
// module (payloads, status, items, the canonical request, the response, the
// entry points, and of the wire versions the three version constants and
// the requests of versions 2 and 3). `V1SubmissionCreateRequest` is reached
// through vxl_shared/contracts/submissions/versions/v1.hpp only. Including
// it computes nothing.

#include "vxl_shared/contracts/submissions/create_payloads.hpp"
#include "vxl_shared/contracts/submissions/enums.hpp"
#include "vxl_shared/contracts/submissions/items.hpp"
#include "vxl_shared/contracts/submissions/requests.hpp"
#include "vxl_shared/contracts/submissions/responses.hpp"
#include "vxl_shared/contracts/submissions/validation_entrypoints.hpp"
#include "vxl_shared/contracts/submissions/versions/v1.hpp"
#include "vxl_shared/contracts/submissions/versions/v2.hpp"
#include "vxl_shared/contracts/submissions/versions/v3.hpp"

namespace vxl_shared::contracts::submissions {

using create_payloads::FletchSpecSubmissionCreate;
using create_payloads::FrontCollarSpecSubmissionCreate;
using create_payloads::ManufacturerSubmissionCreate;
using create_payloads::ModelSubmissionCreate;
using create_payloads::NockBushingSpecSubmissionCreate;
using create_payloads::NockCollarSpecSubmissionCreate;
using create_payloads::NockSpecSubmissionCreate;
using create_payloads::PointAdapterSpecSubmissionCreate;
using create_payloads::PointSpecSubmissionCreate;
using create_payloads::ShaftSpecSubmissionCreate;
using create_payloads::WeightSpecSubmissionCreate;
using create_payloads::WrapSpecSubmissionCreate;

using enums::SubmissionStatus;

using items::ManufacturerItem;
using items::ModelItem;
using items::SpecCreate;
using items::SpecItem;
using items::SubmissionItemBase;
using items::SubmissionItemDto;

using requests::SubmissionCreateRequest;

using responses::SubmissionResponse;

using validation_entrypoints::serialize_submission_create_request;
using validation_entrypoints::validate_submission_create_request;
using validation_entrypoints::validate_submission_spec_create;

using versions::v1::SUBMISSION_CONTRACT_VERSION;

using versions::v2::V2_SUBMISSION_CONTRACT_VERSION;
using versions::v2::V2SubmissionCreateRequest;

using versions::v3::V3_SUBMISSION_CONTRACT_VERSION;
using versions::v3::V3SubmissionCreateRequest;

}  // namespace vxl_shared::contracts::submissions
