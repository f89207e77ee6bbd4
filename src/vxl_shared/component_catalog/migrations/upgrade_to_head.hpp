#pragma once

// The one-call upgrade of a component catalog database to the head of its
// packaged history. No backup, no verification, no logging.
//
// Threads: as core::database::migrations::command::upgrade. Errors: those of
// get_alembic_config and the runner's upgrade, unchanged.

#include <string_view>

#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace vxl_shared::component_catalog::migrations {

// get_alembic_config(db_path), then the runner's upgrade to "head".
void upgrade_to_head(std::string_view db_path);

}  // namespace vxl_shared::component_catalog::migrations
