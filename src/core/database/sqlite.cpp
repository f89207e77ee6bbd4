/*
 * Opens SQLite connections, prepares and steps statements, and turns failed result codes into
 * exceptions. A Connection owns the database handle; a Statement keeps a pointer to the Connection
 * it was made from and reports its failures through Connection::raise, so that Connection must
 * stay at the same address while its statements are in use. The usual order is prepare, bind, step
 * until it returns false, then reset before binding again. The column readers refer to the row of
 * the last step that returned true.
 */
#include "core/database/sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

namespace core::database::sqlite {

const char* error_kind(int result_code) noexcept {
  // An extended code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
  // & 0xff is 5, SQLITE_BUSY, so it gives "OperationalError".
  switch (result_code & 0xff) {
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
    case SQLITE_CONSTRAINT:
    case SQLITE_MISMATCH:
      return "IntegrityError";
    case SQLITE_TOOBIG:
      return "DataError";
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
      return "InterfaceError";
    case SQLITE_NOMEM:
      return "MemoryError";
    default:  // SQLITE_CORRUPT, SQLITE_NOTADB and codes without a kind of their own
      return "DatabaseError";
  }
}

std::string identifier(std::string_view name) {
  auto plain_char = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$'; };
  // The empty test has to come first, as name[0] may not be read from an empty view. Upper-case
  // letters are not plain, so Users is quoted while users stays bare.
  const bool plain = !name.empty() && !(name[0] >= '0' && name[0] <= '9') && name[0] != '$' &&
                     std::all_of(name.begin(), name.end(), plain_char) &&
                     !sqlite3_keyword_check(name.data(), static_cast<int>(name.size()));
  if (plain) return std::string(name);
  std::string out;
  out.reserve(name.size() + 2);
  out += '"';
  for (const char c : name) {
    // Doubling the quote keeps it inside the identifier: a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

// Zero is SQLITE_OK and cannot describe a failure, so it marks a missing extended code; the
// "statement is empty" error thus gets SQLITE_MISUSE for both codes.
SqliteError::SqliteError(int result_code, std::string message, int extended_code)
    : utils::Error(std::move(message)),
      code_(result_code),
      extended_code_(extended_code != 0 ? extended_code : result_code) {}

// ---------------------------------------------------------------- Connection

namespace {

int open_flags(OpenMode mode, bool uri) {
  int flags = 0;
  switch (mode) {
    case OpenMode::read_only: flags = SQLITE_OPEN_READONLY; break;
    case OpenMode::read_write: flags = SQLITE_OPEN_READWRITE; break;
    case OpenMode::read_write_create: flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
  }
  if (uri) flags |= SQLITE_OPEN_URI;
  return flags;
}

}  // namespace

Connection::Connection(const std::string& filename, OpenMode mode, bool uri) {
  // SQLite reads the name up to its first U+0000 (and a URI's "%00" ends
  // its path): such a name would open another file.
  if (filename.find('\0') != std::string::npos || (uri && filename.find("%00") != std::string::npos)) {
    throw utils::ValueError("embedded null byte");
  }
  const int rc = sqlite3_open_v2(filename.c_str(), &db_, open_flags(mode, uri), nullptr);
  if (rc != SQLITE_OK) {
    // A handle is returned even on failure (except when memory ran out); it
    // holds the message and must be closed.
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    // The message and the extended code are read before the close, which frees the handle they
    // come from.
    const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
    // The destructor does not run for a constructor that throws, so the handle has to be closed
    // here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw SqliteError(rc, std::move(message), extended);
  }
  sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
}

Connection::~Connection() {
  // With sqlite3_close_v2 the handle lives on until its last statement is finalised. A Statement
  // may therefore be destroyed after its Connection, but not used, because its connection pointer
  // is no longer valid.
  if (db_) sqlite3_close_v2(db_);
}

// The source is left with a null handle, so its destructor closes nothing. Statements prepared
// earlier still point at the source object, so move a connection before preparing on it.
Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection Connection::open_read_only_uri(const std::string& uri) {
  return Connection(uri, OpenMode::read_only, true);
}

// SQLite keeps only the message of the latest call, so this must run before another call on the
// same handle replaces it. Without a handle the text is derived from the code alone.
void Connection::raise(int rc) const {
  if (db_ == nullptr) throw SqliteError(rc, sqlite3_errstr(rc));
  throw SqliteError(rc, sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

void Connection::execute(const std::string& sql) {
  if (sql.find('\0') != std::string::npos) throw utils::ValueError("the query contains a null character");
  // The statements run in turn up to the first that fails; outside a transaction, the effects of
  // those before it remain.
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(rc);
}

std::vector<std::optional<std::string>> Connection::query_column(std::string_view sql) {
  std::vector<std::optional<std::string>> values;
  Statement statement(*this, sql);
  while (statement.step()) values.push_back(statement.column_text(0));
  return values;
}

// ----------------------------------------------------------------- Statement

Statement::Statement(Connection& connection, std::string_view sql) : connection_(&connection) {
  if (sql.find('\0') != std::string_view::npos) {
    throw utils::ValueError("the query contains a null character");
  }
  // The size is passed because a view need not end in a null byte. Only the first statement of the
  // text is compiled; Connection::execute is the way to run several.
  const int rc = sqlite3_prepare_v2(connection.handle(), sql.data(), static_cast<int>(sql.size()),
                                    &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    connection.raise(rc);
  }
  // Blank text or a lone comment compiles with SQLITE_OK but yields no statement.
  if (stmt_ == nullptr) throw SqliteError(SQLITE_MISUSE, "statement is empty");
}

Statement::~Statement() {
  if (stmt_) sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), stmt_(std::exchange(other.stmt_, nullptr)) {}

// Meant for calls whose success is SQLITE_OK; step() succeeds with SQLITE_ROW or SQLITE_DONE and
// so tests its codes itself.
void Statement::check(int rc) const {
  if (rc != SQLITE_OK) connection_->raise(rc);
}

Statement& Statement::bind(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text before the call returns, so the caller may release
// it at once.
Statement& Statement::bind(int index, std::string_view text) {
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
  check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
  return *this;
}

Statement& Statement::bind_in_place(int index, std::string_view text) {
  check(sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_blob_in_place(int index, std::string_view bytes) {
  check(sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_STATIC));
  return *this;
}

Statement& Statement::bind_null(int index) {
  check(sqlite3_bind_null(stmt_, index));
  return *this;
}

bool Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // No return follows because raise() is declared noreturn.
  connection_->raise(rc);
}

void Statement::reset() {
  // sqlite3_reset repeats the error of the last step, which step() has already thrown, so its code
  // is ignored. Clearing the bindings then drops pointers left by the in-place binds; a parameter
  // not bound again reads as NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int index) const {
  // SQLite gives a null name for an index out of range or when memory runs out; both become empty
  // text here.
  const char* name = sqlite3_column_name(stmt_, index);
  return name ? name : "";
}

ColumnType Statement::column_type(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return ColumnType::integer;
    case SQLITE_FLOAT: return ColumnType::real;
    case SQLITE_TEXT: return ColumnType::text;
    case SQLITE_BLOB: return ColumnType::blob;
    default: return ColumnType::null;
  }
}

std::int64_t Statement::column_int64(int index) const { return sqlite3_column_int64(stmt_, index); }

double Statement::column_double(int index) const { return sqlite3_column_double(stmt_, index); }

std::optional<std::string> Statement::column_text(int index) const {
  // The type is asked first, since the text call may convert the value and leave its type
  // undefined. The size is asked after the conversion because it is the size of the text: the
  // integer 12 gives 2 bytes.
  if (sqlite3_column_type(stmt_, index) == SQLITE_NULL) return std::nullopt;
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
  const int size = sqlite3_column_bytes(stmt_, index);
  if (text == nullptr) {
    if (sqlite3_errcode(connection_->handle()) == SQLITE_NOMEM) connection_->raise(SQLITE_NOMEM);
    return std::string();
  }
  return std::string(text, static_cast<std::size_t>(size));
}

std::string Statement::column_blob(int index) const {
  // NULL and an empty blob both come back as a null pointer and so as an empty string;
  // column_type() tells them apart.
  const void* data = sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  if (data == nullptr) return std::string();
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::string_view Statement::column_bytes_view(int index) const {
  // TEXT goes through sqlite3_column_text so that a UTF-16 database also yields UTF-8; the blob
  // call would give the bytes in the database's own encoding.
  const void* data = sqlite3_column_type(stmt_, index) == SQLITE_TEXT
                         ? static_cast<const void*>(sqlite3_column_text(stmt_, index))
                         : sqlite3_column_blob(stmt_, index);
  const int size = sqlite3_column_bytes(stmt_, index);
  if (data == nullptr) return {};
  return std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

void Statement::read_columns(int first, std::span<ColumnValue> out) const {
  sqlite3* db = connection_->handle();
  // The values are the statement's own and read while the lock is held, as
  // the column calls do one at a time; nullptr without a lock (single thread).
  sqlite3_mutex* lock = sqlite3_db_mutex(db);
  // The mutex is recursive, so the column calls in the loop may enter it again, and entering a
  // null mutex does nothing.
  sqlite3_mutex_enter(lock);
  // A failure is only noted inside the loop and raised after the mutex is left; throwing earlier
  // would leave it held.
  bool out_of_memory = false;
  for (std::size_t k = 0; k < out.size(); ++k) {
    sqlite3_value* v = sqlite3_column_value(stmt_, first + static_cast<int>(k));
    ColumnValue& c = out[k];
    // Cleared so that a buffer reused from row to row keeps no view into an earlier row. The
    // numbers are not cleared, so a reader must use only the field that the type names.
    c.bytes = {};
    switch (sqlite3_value_type(v)) {
      case SQLITE_INTEGER:
        c.type = ColumnType::integer;
        c.integer = sqlite3_value_int64(v);
        break;
      case SQLITE_FLOAT:
        c.type = ColumnType::real;
        c.real = sqlite3_value_double(v);
        break;
      case SQLITE_TEXT: {
        c.type = ColumnType::text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
        if (text != nullptr) c.bytes = std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(v)));
        else out_of_memory = sqlite3_errcode(db) == SQLITE_NOMEM;
        break;
      }
      case SQLITE_BLOB: {
        c.type = ColumnType::blob;
        const void* data = sqlite3_value_blob(v);
        if (data != nullptr)
          c.bytes = std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(sqlite3_value_bytes(v)));
        else out_of_memory = sqlite3_errcode(db) == SQLITE_NOMEM;  // else an empty blob
        break;
      }
      default: c.type = ColumnType::null;
    }
    if (out_of_memory) break;
  }
  sqlite3_mutex_leave(lock);
  if (out_of_memory) connection_->raise(SQLITE_NOMEM);
}

}  // namespace core::database::sqlite
