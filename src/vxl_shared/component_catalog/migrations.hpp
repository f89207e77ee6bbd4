#pragma once

// The component catalog's migration configuration: upgrade_to_head and
// get_alembic_config, in this order.

#include "vxl_shared/component_catalog/migrations/config.hpp"           // get_alembic_config
#include "vxl_shared/component_catalog/migrations/upgrade_to_head.hpp"  // upgrade_to_head
