#pragma once

// The refusals of the installer migration resources.

#include "core/utils/errors.hpp"

namespace core::install_preflight::resources {

using core::utils::RuntimeError;

// The destination or resources are unsafe to reconcile (refuse, no change).
VXL_DEFINE_ERROR(ResourceRefusedError, RuntimeError);
// The target manifest is missing, unbound or malformed.
VXL_DEFINE_ERROR(ResourceManifestError, ResourceRefusedError);

}  // namespace core::install_preflight::resources
