#pragma once

// The error contract of the service API: the codes, the shared retry policy
// and the records of an error body, under one namespace.

#include "vxl_shared/contracts/errors/enums.hpp"
#include "vxl_shared/contracts/errors/helpers.hpp"
#include "vxl_shared/contracts/errors/responses.hpp"

namespace vxl_shared::contracts::errors {

using enums::ApiErrorCode;
using responses::ApiErrorDetail;
using responses::ApiErrorResponse;
using responses::ApiErrorEnvelope;
using helpers::RETRYABLE_ERROR_CODES;
using helpers::default_retryable;
using helpers::normalize_code;

}  // namespace vxl_shared::contracts::errors
