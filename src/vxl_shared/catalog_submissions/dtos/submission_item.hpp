#pragma once

// A compatibility path to the items of a submission, in this order:
// `ManufacturerItem`, `ModelItem`, `SpecCreate`, `SpecItem`,
// `SubmissionItemBase`, `SubmissionItemDto`, the very types of the
// submission contracts. Defines nothing of its own.

#include "vxl_shared/contracts/submissions/items.hpp"

namespace vxl_shared::catalog_submissions::dtos::submission_item {

using ::vxl_shared::contracts::submissions::items::ManufacturerItem;
using ::vxl_shared::contracts::submissions::items::ModelItem;
using ::vxl_shared::contracts::submissions::items::SpecCreate;
using ::vxl_shared::contracts::submissions::items::SpecItem;
using ::vxl_shared::contracts::submissions::items::SubmissionItemBase;
using ::vxl_shared::contracts::submissions::items::SubmissionItemDto;

}  // namespace vxl_shared::catalog_submissions::dtos::submission_item
