#pragma once

// A compatibility path to the catalog submission request,
// `SubmissionCreateRequest`, the very type of the submission contracts.
// Defines nothing of its own.

#include "vxl_shared/contracts/submissions/requests.hpp"

namespace vxl_shared::catalog_submissions::dtos::submission_create_request {

using ::vxl_shared::contracts::submissions::requests::SubmissionCreateRequest;

}  // namespace vxl_shared::catalog_submissions::dtos::submission_create_request
