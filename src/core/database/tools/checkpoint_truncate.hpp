#pragma once

// Empties the write-ahead log of an engine's database.
//
// Threads: any; the engine's pool serialises nothing beyond its own state.
// The checkpoint waits for other connections as the busy timeout allows
// (5000 ms on the engines of core/database/engine) and then stops short
// without an error: its result row is not read.
//
// Errors: sqlite::SqliteError when the database cannot be opened or the
// statement fails.

#include "core/database/engine.hpp"

namespace core::database::tools::checkpoint_truncate {

// Runs "PRAGMA wal_checkpoint(TRUNCATE)" on one connection of the engine,
// outside any transaction, and releases the connection on every path.
void checkpoint_truncate(engine::Engine& engine);

}  // namespace core::database::tools::checkpoint_truncate
