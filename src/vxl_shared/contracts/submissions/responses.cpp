#include "vxl_shared/contracts/submissions/responses.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::responses::SubmissionResponse);
