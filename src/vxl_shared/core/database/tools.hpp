#pragma once

// The record tools, in this order: `import_all_models`, `make_saenum`.
// Including it registers and computes nothing.

#include "vxl_shared/core/database/tools/import_tools.hpp"
#include "vxl_shared/core/database/tools/make_saenum.hpp"

namespace vxl_shared::core::database::tools {

using import_tools::import_all_models;
// make_saenum is defined in this namespace (tools/make_saenum.hpp).

}  // namespace vxl_shared::core::database::tools
