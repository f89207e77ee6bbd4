#pragma once

// The column types of the shared records and the maker of record
// identifiers, in this order: `ScaledIntFloat`, `UuidV7Blob`, `uuid7`.
// Including it registers and computes nothing.

#include "vxl_shared/core/database/types/scaled_int_float.hpp"
#include "vxl_shared/core/database/types/uuid7.hpp"

namespace vxl_shared::core::database::types {

using scaled_int_float::ScaledIntFloat;
// UuidV7Blob and uuid7 are defined in this namespace (types/uuid7.hpp).

}  // namespace vxl_shared::core::database::types
