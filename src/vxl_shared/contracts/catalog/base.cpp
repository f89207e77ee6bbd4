#include "vxl_shared/contracts/catalog/base.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::base::ManufacturerBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::base::ModelBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::base::SpecBaseSchema);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::base::CommunityLinkBaseSchema);
