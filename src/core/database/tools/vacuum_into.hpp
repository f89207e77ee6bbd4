#pragma once

// A compact copy of an engine's database.
//
// Threads: any. Errors: sqlite::SqliteError, unchanged: SQLite refuses a
// destination that exists and is not empty, or whose folder is missing (no
// folder is created).

#include <string>

#include "core/database/engine.hpp"

namespace core::database::tools::vacuum_into {

// checkpoint_truncate on the engine, then "VACUUM INTO ?" with `dst_path`
// bound as text on one of the engine's connections. Pooled connections are
// never inside a transaction, so the statement runs in autocommit; the
// source is unchanged apart from the checkpoint.
void vacuum_into(engine::Engine& src_engine, const std::string& dst_path);

}  // namespace core::database::tools::vacuum_into
