#include "core/install_preflight/normalize.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <exception>
#include <optional>
#include <vector>

#include "core/utils/text.hpp"

namespace core::install_preflight::snapshot {

namespace {

// The kind name of an engine result code, as the system's texts name them.
const char* engine_error_kind(int code) {
  switch (code & 0xff) {
    case SQLITE_INTERNAL:
    case SQLITE_NOTFOUND:
      return "InternalError";
    case SQLITE_NOMEM:
      return "MemoryError";
    case SQLITE_ERROR:
    case SQLITE_PERM:
    case SQLITE_ABORT:
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_READONLY:
    case SQLITE_INTERRUPT:
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_PROTOCOL:
    case SQLITE_EMPTY:
    case SQLITE_SCHEMA:
      return "OperationalError";
    case SQLITE_TOOBIG:
      return "DataError";
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return "IntegrityError";
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
      return "InterfaceError";
    default:  // SQLITE_CORRUPT, SQLITE_NOTADB and the rest
      return "DatabaseError";
  }
}

// An engine failure on the copy, kept as the cause of the error it becomes.
class EngineError : public utils::Error {
 public:
  EngineError(int code, std::string message) : utils::Error(std::move(message)), code_(code) {}
  const char* type_name() const noexcept override { return engine_error_kind(code_); }
  int code() const noexcept { return code_; }

 private:
  int code_;
};

[[noreturn]] void fail(sqlite3* db, int code) {
  // The connection's message belongs to its last failure; a failed open
  // leaves no usable connection message beyond the code's own text.
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : code;
  throw EngineError(extended != 0 ? extended : code, text != nullptr ? text : "");
}

class Connection {
 public:
  explicit Connection(const std::string& path) {
    const int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
      EngineError error(db_ != nullptr ? sqlite3_extended_errcode(db_) : rc,
                        db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
      sqlite3_close(db_);
      db_ = nullptr;
      throw error;
    }
    sqlite3_extended_result_codes(db_, 1);
  }
  ~Connection() { sqlite3_close(db_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one statement and returns the first column of every row as text
  // (a null as "None").
  std::vector<std::string> column(const char* sql) {
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
    if (prepared != SQLITE_OK) fail(db_, prepared);
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    std::vector<std::string> rows;
    for (;;) {
      const int rc = sqlite3_step(raw);
      if (rc == SQLITE_DONE) return rows;
      if (rc != SQLITE_ROW) fail(db_, rc);
      if (sqlite3_column_count(raw) == 0 || sqlite3_column_type(raw, 0) == SQLITE_NULL) {
        rows.emplace_back("None");
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
        rows.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
      }
    }
  }

 private:
  sqlite3* db_ = nullptr;
};

std::string lower_ascii(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  });
  return text;
}

bool is_damage(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

void normalize(const std::string& snapshot) {
  std::string path = snapshot;
  std::replace(path.begin(), path.end(), '\\', '/');
  Connection connection(path);

  // The first read through a read-write connection rolls a hot journal back
  // or rebuilds the WAL index from the copied log.
  const std::vector<std::string> mode = connection.column("PRAGMA journal_mode");

  std::string report;
  const std::vector<std::string> rows = connection.column("PRAGMA integrity_check");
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
    connection.column("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  connection.column("PRAGMA journal_mode=DELETE");
}

}  // namespace

void normalize_snapshot(const std::string& snapshot) {
  try {
    normalize(snapshot);
  } catch (const EngineError& e) {
    const std::string text = std::string(e.type_name()) + ": " + e.message();
    if (is_damage(e.code())) {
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
