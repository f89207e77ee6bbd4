#pragma once

// The database side of the shared core, in this order: `NAMING`,
// `DbAttributesLike`, `WEIGHT_MULTIPLIER`, `LENGTH_MULTIPLIER`,
// `ScaledIntFloat`, `UuidV7Blob`, `uuid7`, `import_all_models`,
// `make_saenum`, `UidMixin`, `UpdatedAtMixin`, `SoftDeleteMixin`,
// `AsDictMixin`, `ReprMixin`: the very entities of their modules. Including
// it registers and computes nothing.

#include "vxl_shared/core/database/definitions.hpp"
#include "vxl_shared/core/database/interfaces.hpp"
#include "vxl_shared/core/database/mixins.hpp"
#include "vxl_shared/core/database/naming_conventions.hpp"
#include "vxl_shared/core/database/tools.hpp"
#include "vxl_shared/core/database/types.hpp"

namespace vxl_shared::core::database {

using naming_conventions::NAMING;
using interfaces::DbAttributesLike;
using definitions::WEIGHT_MULTIPLIER;
using definitions::LENGTH_MULTIPLIER;
using types::ScaledIntFloat;
using types::UuidV7Blob;
using types::uuid7;
using tools::import_all_models;
using tools::make_saenum;
using mixins::UidMixin;
using mixins::UpdatedAtMixin;
using mixins::SoftDeleteMixin;
using mixins::AsDictMixin;
using mixins::ReprMixin;

}  // namespace vxl_shared::core::database
