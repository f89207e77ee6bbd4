#include "core/install_preflight/normalize.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

#include "core/database/sqlite.hpp"
#include "core/utils/text.hpp"

namespace core::install_preflight::snapshot {

namespace {

namespace sqlite = database::sqlite;

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

// The first column of every row, as text (a null as "None").
std::vector<std::string> rows_of(sqlite::Connection& connection, const char* sql) {
  std::vector<std::string> rows;
  for (const auto& value : connection.query_column(sql)) rows.push_back(value.value_or("None"));
  return rows;
}

// A failure of the private copy's surroundings (the disk, memory, access,
// another connection), which says nothing about the user's database. Every
// other engine error ("file is not a database", "unsupported file format", a
// malformed schema, ...) is about the copy's content.
bool is_environment_failure(const sqlite::SqliteError& error) {
  switch (error.primary_code()) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_NOMEM:
    case SQLITE_READONLY:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PERM:
    case SQLITE_INTERRUPT:
    case SQLITE_NOLFS:
    case SQLITE_AUTH:
      return true;
    default:
      return false;
  }
}

void normalize(const std::string& snapshot) {
  std::string path = snapshot;
  std::replace(path.begin(), path.end(), '\\', '/');
  sqlite::Connection connection(path, sqlite::OpenMode::read_write);

  // The first read through a read-write connection rolls a hot journal back
  // or rebuilds the WAL index from the copied log.
  const std::vector<std::string> mode = rows_of(connection, "PRAGMA journal_mode");

  std::string report;
  const std::vector<std::string> rows = rows_of(connection, "PRAGMA integrity_check");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) report += "; ";
    report += rows[i];
  }
  if (report.empty()) report = "no result";
  if (lower_ascii(report) != "ok") {
    throw SnapshotIntegrityError("SQLite integrity check failed: " +
                                 utils::first_code_points(report, 200));
  }

  if (!mode.empty() && lower_ascii(mode.front()) == "wal") {
    connection.query_column("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  connection.query_column("PRAGMA journal_mode=DELETE");
}

}  // namespace

void normalize_snapshot(const std::string& snapshot) {
  try {
    normalize(snapshot);
  } catch (const sqlite::SqliteError& e) {
    const std::string text = std::string(e.type_name()) + ": " + e.message();
    if (is_environment_failure(e)) {
      SnapshotError error(text);
      error.set_cause(std::current_exception());
      throw error;
    }
    SnapshotIntegrityError error(text);
    error.set_cause(std::current_exception());
    throw error;
  }
}

}  // namespace core::install_preflight::snapshot
