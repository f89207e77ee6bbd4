#pragma once

// The migration configuration of the desktop inventory databases: their one
// shared history lies in "core/database/alembic" beside the executable.

#include <string>

#include "core/database/dtos.hpp"
#include "core/database/migrations/config.hpp"

namespace core::database::alembic {

// The folder of the packaged history, in the platform's separators.
std::string script_location();

// A new configuration: "script_location", "sourceless" "false", "databases"
// = the db_name, and in the db_name's section "sqlalchemy.url" = the
// read-write address of db_path. Opens and creates nothing; a value that the
// configuration refuses ("%" not forming an interpolation) raises ValueError.
migrations::Config get_alembic_config(const dtos::DbAttributes& db_attributes);

}  // namespace core::database::alembic
