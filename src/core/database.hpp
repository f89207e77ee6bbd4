#pragma once

// The database layer's front: the database attributes and definitions, the
// engines and the master-schema lifecycle under core::database, in the order
// of the front: DbAttributes, make_read_write_engine, make_read_only_engine,
// sqlite_url, DB_EXT, DB_PATH, ensure_master_schema (the data services and
// workspaces join them with their own modules). The migration runner
// configuration has its own front, core/database/alembic.hpp; the working-copy
// path and the schema inspection are taken from their modules.
//
// Threads and errors: as each module says.

#include "core/database/definitions.hpp"
#include "core/database/dtos.hpp"
#include "core/database/engine.hpp"
#include "core/database/tools.hpp"

namespace core::database {

using dtos::DbAttributes;
using engine::make_read_write_engine;
using engine::make_read_only_engine;
using engine::sqlite_url;
using definitions::DB_EXT;
using definitions::DB_PATH;
using tools::ensure_master_schema::ensure_master_schema;

}  // namespace core::database
