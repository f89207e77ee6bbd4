/*
 * Reads the page counts over one pooled connection, then sizes the log beside `db_path`, and
 * answers from the free share before the log size.
 */
#include "core/database/tools/should_compact_db.hpp"

#include <algorithm>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::database::tools::should_compact_db {

namespace {

std::int64_t one_value(engine::PooledConnection& connection, const std::string& sql) {
  const std::vector<engine::Row> rows = connection.exec_driver_sql(sql);
  // The type is tested along with the counts because std::get below would throw
  // std::bad_variant_access for any other alternative.
  if (rows.size() != 1 || rows.front().size() != 1 ||
      !std::holds_alternative<std::int64_t>(rows.front().front())) {
    throw utils::RuntimeError(sql + " did not return exactly one value");
  }
  return std::get<std::int64_t>(rows.front().front());
}

}  // namespace

bool should_compact(engine::Engine& engine, const std::string& db_path,
                    double free_frac_threshold, std::int64_t wal_bytes_threshold) {
  const std::string wal = db_path + "-wal";
  std::int64_t pages = 0;
  std::int64_t free_pages = 0;
  {
    engine::PooledConnection connection = engine.connect();
    pages = one_value(connection, "PRAGMA page_count");
    free_pages = one_value(connection, "PRAGMA freelist_count");
  }
  // The casts come before the division: 300 free of 1000 pages gives 0.3, which reaches a
  // threshold of 0.25, where integer division would give 0.
  const double free_frac =
      pages != 0 ? static_cast<double>(free_pages) / static_cast<double>(std::max<std::int64_t>(pages, 1))
                 : 0.0;
  const auto meta = platform::fs::stat_if_exists(wal);
  const std::int64_t wal_bytes = meta ? static_cast<std::int64_t>(meta->size) : 0;
  if (free_frac >= free_frac_threshold) return true;
  return wal_bytes >= wal_bytes_threshold;
}

}  // namespace core::database::tools::should_compact_db
