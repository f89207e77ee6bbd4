#pragma once

// The migration runner configuration of the desktop inventory databases:
// upgrade_to_head and get_alembic_config, in this order.

#include "core/database/alembic/config.hpp"           // get_alembic_config
#include "core/database/alembic/upgrade_to_head.hpp"  // upgrade_to_head
