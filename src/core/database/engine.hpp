#pragma once

// SQLite addresses and engines of the database layer.
//
// `sqlite_url` forms the address texts that migration configurations carry.
// An `Engine` opens connections to one SQLite file with fixed settings: its
// "connect" listener runs once on every new connection (after the 5000 ms
// busy timeout that every connection gets when it is opened), and a small
// pool keeps released connections for reuse. Making an engine opens nothing.
//
// Threads: an Engine is a cheap handle; copies share one pool, and any thread
// may check connections out at once (the pool is guarded by a mutex). A
// checked-out connection belongs to one user at a time, who may use it from
// any thread. The execute hooks are set before the engine is shared and are
// called on the thread that executes.
//
// Errors: SQLite failures are sqlite::SqliteError; file-system failures the
// OSError kinds of core/utils/errors.hpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/database/records/session.hpp"
#include "core/database/sqlite.hpp"

namespace core::database::engine {

// The address of a database file given as a path: "sqlite:///" and the path
// with forward slashes (read-write), or "sqlite:///file:" + that path +
// "?mode=ro&cached=shared&uri=true" (read-only). Neither made absolute nor
// escaped.
std::string sqlite_url(std::string_view path, bool ro);
// The same for a path given as text: the text is kept unchanged.
std::string sqlite_url_of_text(std::string_view text, bool ro);

// ------------------------------------------------------------------ engines

// Values, hooks and sessions are the record layer's: an engine hands out
// connections on which sessions open, and its execute hooks see every
// statement run through them.
using Blob = records::Blob;
// A bound statement parameter or a result value: NULL, integer, real, text, blob.
using SqlValue = records::SqlValue;
using Parameters = std::vector<SqlValue>;
using Row = std::vector<SqlValue>;

// Runs on every new driver connection; a throw fails that connection attempt.
using ConnectListener = records::ConnectHook;

// Called around every statement executed through a checked-out connection or
// a session of the engine: the statement text, its parameters and,
// afterwards, the number of rows it changed (-1 for a statement that changes
// no rows by its nature, as a query: Python's cursor.rowcount).
using ExecuteHooks = records::ExecuteHooks;

struct EngineSettings {
  std::string url;        // the sqlite_url form, for display
  std::string file_name;  // what sqlite3_open_v2 receives
  sqlite::OpenMode mode = sqlite::OpenMode::read_write_create;
  bool uri = false;  // the file name is a URI
  ConnectListener listener;
  bool echo = false;  // accepted; statements are traced by the execute hooks
  // How many released connections the pool keeps.
  std::size_t pool_size = 5;
};

class Engine;

// A connection checked out of an engine's pool; it goes back when destroyed
// (an open transaction is rolled back first, so the pool never hands out a
// connection inside a transaction; one whose rollback fails is closed).
class PooledConnection {
 public:
  ~PooledConnection();
  PooledConnection(PooledConnection&& other) noexcept;
  PooledConnection& operator=(PooledConnection&&) = delete;
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;

  // The driver connection itself; statements run on it directly bypass the
  // execute hooks.
  sqlite::Connection& driver();
  // Runs one statement with bound parameters through the execute hooks and
  // returns its rows (all of them, stepped to the end).
  std::vector<Row> exec_driver_sql(const std::string& sql, const Parameters& parameters = {});
  // Whether a transaction is open on the connection.
  bool in_transaction() const;
  // Gives the connection back now; the object is empty afterwards.
  void close();

 private:
  friend class Engine;
  struct Pool;
  PooledConnection(std::shared_ptr<Pool> pool, std::unique_ptr<sqlite::Connection> connection);

  std::shared_ptr<Pool> pool_;
  std::unique_ptr<sqlite::Connection> connection_;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings);

  const std::string& url() const;
  const std::string& file_name() const;
  sqlite::OpenMode mode() const;
  bool echo() const;

  // A connection from the pool, tested with "SELECT 1" first (a broken one is
  // closed and replaced), or a new one on which the listener has run.
  PooledConnection connect();
  // Closes the pooled connections; checked-out ones close when released.
  void dispose();
  // How many released connections the pool holds now.
  std::size_t pooled() const;

  void set_execute_hooks(ExecuteHooks hooks);
  const ExecuteHooks& execute_hooks() const;
  // Appends one hook pair that every statement of the engine passes from now
  // on, those of sessions made before included. Hooks are only ever added,
  // while no statement runs on the engine; nothing detaches them.
  void add_execute_hooks(records::BeforeExecuteHook before, records::AfterExecuteHook after);

  // The engine a session of `session()` is bound to; nullopt for a session
  // over a plain connection (or of an engine that no longer exists).
  static std::optional<Engine> bound_to(const records::Session& session);

  // Copies of one engine share its pool and compare equal.
  friend bool operator==(const Engine& a, const Engine& b) noexcept { return a.pool_ == b.pool_; }

  // A session over a connection checked out for it (with the engine's execute
  // hooks); the connection goes back when the session is destroyed.
  std::unique_ptr<records::Session> session();

 private:
  explicit Engine(std::shared_ptr<PooledConnection::Pool> pool) : pool_(std::move(pool)) {}
  std::shared_ptr<PooledConnection::Pool> pool_;
};

// The read-write listener: "PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
// "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000", in this order.
void _sqlite_pragmas(sqlite::Connection& connection);
// The read-only listener: "PRAGMA query_only=ON", "PRAGMA foreign_keys=ON",
// "PRAGMA busy_timeout=5000".
void _set_query_only(sqlite::Connection& connection);

// An engine on `path` (created with its connection when missing) with the
// read-write listener. Creates the folders above `path` at once (OSError on
// failure), not the file.
Engine make_read_write_engine(const std::string& path, bool echo = false);
// An engine that opens `path` read-only through its absolute, percent-encoded
// "file:" URI with "mode=ro", with the read-only listener. FileNotFoundError
// "Unable to make read only engine: No such file: <path>" when nothing exists
// at `path` (links followed: a dangling link is nothing); creates nothing.
Engine make_read_only_engine(const std::string& path, bool echo = false);

}  // namespace core::database::engine
