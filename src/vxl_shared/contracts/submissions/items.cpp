#include "vxl_shared/contracts/submissions/items.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::items::SubmissionItemBase);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::items::ManufacturerItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::items::ModelItem);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::submissions::items::SpecItem);
