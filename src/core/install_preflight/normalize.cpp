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

// What the engine says about the copy itself: it is malformed or no database.
bool is_damage(const sqlite::SqliteError& error) {
  return error.primary_code() == SQLITE_CORRUPT || error.primary_code() == SQLITE_NOTADB;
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
    // Only a damaged copy says something about the user's database; any
    // other failure of the engine is local to the workspace.
    const std::string text = std::string(e.type_name()) + ": " + e.message();
    if (is_damage(e)) {
      SnapshotIntegrityError error(text);
      error.set_cause(std::current_exception());
      throw error;
    }
    SnapshotError error(text);
    error.set_cause(std::current_exception());
    throw error;
  }
}

}  // namespace core::install_preflight::snapshot
