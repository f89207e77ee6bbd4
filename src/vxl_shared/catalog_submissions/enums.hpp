#pragma once

// A compatibility path to `SubmissionStatus`, the very enumeration of the
// submission contracts. Defines nothing of its own.

#include "vxl_shared/contracts/submissions/enums.hpp"

namespace vxl_shared::catalog_submissions::enums {

using ::vxl_shared::contracts::submissions::enums::SubmissionStatus;

}  // namespace vxl_shared::catalog_submissions::enums
