#pragma once

// The one-call upgrade of a desktop inventory database to the head of its
// packaged history. No backup, no verification, no logging: the verified
// upgrade of a master database is ensure_master_schema's.
//
// Threads: as migrations::command::upgrade. Errors: those of
// get_alembic_config and migrations::command::upgrade, unchanged; the file
// stays as the run left it (a failed run is rolled back).

#include "core/database/alembic/config.hpp"
#include "core/database/dtos.hpp"

namespace core::database::alembic {

// get_alembic_config(db_attributes), then the runner's upgrade to "head".
void upgrade_to_head(const dtos::DbAttributes& db_attributes);

}  // namespace core::database::alembic
