#pragma once

// A thin RAII layer over the SQLite C API. Errors carry the kind name that
// Python's sqlite3 module gives the primary result code ("OperationalError",
// "DatabaseError", ...) as their type name, and SQLite's own message.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/utils/errors.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace core::database::sqlite {

// Every connection waits this long for a lock that another connection holds.
inline constexpr int BUSY_TIMEOUT_MS = 5000;

// The kind name of a result code, by its primary code (the low 8 bits).
const char* error_kind(int result_code) noexcept;

// A name as an identifier in SQL text: as it stands when it is a plain
// lower-case name (letters, digits, "_" and "$", no digit or "$" first) and
// no SQLite keyword; otherwise in double quotes, each double quote in it
// doubled, as SQLite reads a quoted identifier back.
std::string identifier(std::string_view name);

class SqliteError : public utils::Error {
 public:
  SqliteError(int result_code, std::string message, int extended_code = 0);
  const char* type_name() const noexcept override { return error_kind(code_); }
  // The result code of the failed call; primary_code() its low 8 bits.
  int code() const noexcept { return code_; }
  int primary_code() const noexcept { return code_ & 0xff; }
  // The connection's extended result code (SQLITE_CORRUPT_INDEX, ...), or
  // code() when there is none.
  int extended_code() const noexcept { return extended_code_; }

 private:
  int code_;
  int extended_code_;
};

enum class OpenMode {
  read_only,          // SQLITE_OPEN_READONLY
  read_write,         // SQLITE_OPEN_READWRITE
  read_write_create,  // SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
};

enum class ColumnType { integer, real, text, blob, null };

// A column of the current row as stored, seen in place: `bytes` (of TEXT and
// BLOB values) stays valid until the statement's next step or reset.
struct ColumnValue {
  ColumnType type = ColumnType::null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view bytes{};
};

class Connection;

// A prepared statement; finalised when destroyed.
class Statement {
 public:
  Statement(Connection& connection, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;

  // Parameters are numbered from 1.
  Statement& bind(int index, std::int64_t value);
  Statement& bind(int index, double value);
  Statement& bind(int index, std::string_view text);
  Statement& bind_blob(int index, std::string_view bytes);
  Statement& bind_null(int index);
  // Text and bytes bound in place, not copied: they must stay unchanged until
  // the statement is reset (which also clears the bindings).
  Statement& bind_in_place(int index, std::string_view text);
  Statement& bind_blob_in_place(int index, std::string_view bytes);

  // Runs to the next row: true when a row is available, false when done.
  bool step();
  void reset();

  int column_count() const;
  std::string column_name(int index) const;
  ColumnType column_type(int index) const;
  std::int64_t column_int64(int index) const;
  double column_double(int index) const;
  // The value as text (SQLite's conversion); nullopt for NULL.
  std::optional<std::string> column_text(int index) const;
  std::string column_blob(int index) const;
  // The bytes of a TEXT or BLOB value without a copy, valid until the next
  // step, reset or column call on this column.
  std::string_view column_bytes_view(int index) const;
  // Columns first .. first + out.size() - 1 of the current row, read under
  // one hold of the connection's lock (where SQLite has one) rather than one
  // per call. SqliteError (MemoryError) when a value cannot be had.
  void read_columns(int first, std::span<ColumnValue> out) const;

 private:
  void check(int rc) const;

  Connection* connection_;
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  // Opens `filename` (a URI when `uri` is true) with the busy timeout set.
  // ValueError for a name holding U+0000 (or a URI holding "%00"), which
  // SQLite would cut short; SQL holding U+0000 is refused the same way.
  Connection(const std::string& filename, OpenMode mode, bool uri = false);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&&) = delete;

  // Opens a URI such as "file:///x.db?mode=ro" for reading only.
  static Connection open_read_only_uri(const std::string& uri);

  Statement prepare(std::string_view sql) { return Statement(*this, sql); }
  // Runs one or more statements that return no rows of interest.
  void execute(const std::string& sql);
  // The first column of every row of a query, as text (NULL as nullopt).
  std::vector<std::optional<std::string>> query_column(std::string_view sql);

  sqlite3* handle() const noexcept { return db_; }
  // Throws the SqliteError of `rc` with the connection's current message.
  [[noreturn]] void raise(int rc) const;

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace core::database::sqlite
