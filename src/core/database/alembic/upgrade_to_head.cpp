/*
 * Builds a fresh configuration for one database and hands it straight to the migration runner's
 * upgrade.
 */
#include "core/database/alembic/upgrade_to_head.hpp"

#include "core/database/migrations/command.hpp"

namespace core::database::alembic {

void upgrade_to_head(const dtos::DbAttributes& db_attributes) {
  migrations::command::upgrade(get_alembic_config(db_attributes), "head");
}

}  // namespace core::database::alembic
