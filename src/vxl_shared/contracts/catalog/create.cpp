#include "vxl_shared/contracts/catalog/create.hpp"

// The one instantiation of the records of this header.

VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::create::ManufacturerCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::create::ModelCreate);
VXL_RECORD_INSTANTIATE(vxl_shared::contracts::catalog::create::CommunityLinkCreate);
