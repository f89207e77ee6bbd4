#pragma once

// A compatibility path to the response to a submission,
// `SubmissionResponse`, the very type of the submission contracts. Defines
// nothing of its own.

#include "vxl_shared/contracts/submissions/responses.hpp"

namespace vxl_shared::catalog_submissions::dtos::submission_create_response {

using ::vxl_shared::contracts::submissions::responses::SubmissionResponse;

}  // namespace vxl_shared::catalog_submissions::dtos::submission_create_response
