/*
 * Checkpoints the source, then has SQLite write the compacted copy through a connection of the
 * same engine.
 */
#include "core/database/tools/vacuum_into.hpp"

#include "core/database/tools/checkpoint_truncate.hpp"

namespace core::database::tools::vacuum_into {

void vacuum_into(engine::Engine& src_engine, const std::string& dst_path) {
  checkpoint_truncate::checkpoint_truncate(src_engine);
  engine::PooledConnection connection = src_engine.connect();
  sqlite::Statement statement = connection.driver().prepare("VACUUM INTO ?");
  statement.bind(1, std::string_view(dst_path));
  // One step runs the whole VACUUM, which yields no rows.
  statement.step();
}

}  // namespace core::database::tools::vacuum_into
