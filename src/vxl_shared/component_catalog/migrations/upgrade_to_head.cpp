/*
 * Builds a fresh configuration for the given database path and hands it straight to the runner's
 * upgrade command.
 */
#include "vxl_shared/component_catalog/migrations/upgrade_to_head.hpp"

#include "core/database/migrations/command.hpp"

namespace vxl_shared::component_catalog::migrations {

void upgrade_to_head(std::string_view db_path) {
  ::core::database::migrations::command::upgrade(get_alembic_config(db_path), "head");
}

}  // namespace vxl_shared::component_catalog::migrations
