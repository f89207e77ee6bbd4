#pragma once

// The record mixins, in this order: `UidMixin`, `UpdatedAtMixin`,
// `SoftDeleteMixin`, `ReprMixin`, `AsDictMixin`. Including it registers and
// computes nothing.

#include "vxl_shared/core/database/mixins/as_dict_mixin.hpp"
#include "vxl_shared/core/database/mixins/repr_mixin.hpp"
#include "vxl_shared/core/database/mixins/soft_delete_mixin.hpp"
#include "vxl_shared/core/database/mixins/uid_mixin.hpp"
#include "vxl_shared/core/database/mixins/updated_at_mixin.hpp"

namespace vxl_shared::core::database::mixins {

using uid_mixin::UidMixin;
using updated_at_mixin::UpdatedAtMixin;
using soft_delete_mixin::SoftDeleteMixin;
using repr_mixin::ReprMixin;
using as_dict_mixin::AsDictMixin;

}  // namespace vxl_shared::core::database::mixins
