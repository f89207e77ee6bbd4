#pragma once

// Whether a database should be compacted: by its share of free pages or by
// the size of its write-ahead log.
//
// Threads: any. Errors: sqlite::SqliteError from the engine's connection;
// RuntimeError when a page statement does not yield exactly one value; the
// OSError of reading the log's size when it exists but cannot be read.

#include <cstdint>
#include <string>

#include "core/database/engine.hpp"

namespace core::database::tools::should_compact_db {

inline constexpr double DEFAULT_FREE_FRAC_THRESHOLD = 0.25;
inline constexpr std::int64_t DEFAULT_WAL_BYTES_THRESHOLD = 32 * 1024 * 1024;

// True when freelist_count / max(page_count, 1) (0.0 for page_count 0) is at
// least `free_frac_threshold`, or else when the file `db_path` + "-wal" (0
// bytes when absent; links followed) is at least `wal_bytes_threshold` bytes.
// The page figures come from the engine's database, the log from `db_path`.
bool should_compact(engine::Engine& engine, const std::string& db_path,
                    double free_frac_threshold = DEFAULT_FREE_FRAC_THRESHOLD,
                    std::int64_t wal_bytes_threshold = DEFAULT_WAL_BYTES_THRESHOLD);

}  // namespace core::database::tools::should_compact_db
