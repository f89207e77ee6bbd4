/*
 * Borrows a connection from the engine's pool and runs a truncating WAL checkpoint on it.
 */
#include "core/database/tools/checkpoint_truncate.hpp"

namespace core::database::tools::checkpoint_truncate {

void checkpoint_truncate(engine::Engine& engine) {
  engine::PooledConnection connection = engine.connect();
  connection.exec_driver_sql("PRAGMA wal_checkpoint(TRUNCATE)");
}

}  // namespace core::database::tools::checkpoint_truncate
