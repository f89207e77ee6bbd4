#include "vxl_shared/contracts/catalog/read.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::read::ManufacturerRead);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::read::ModelRead);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::read::CommunityLinkRead);
