/*
 * Runs the connection pool behind an engine and ties sessions back to the engine that made them.
 * `connect` takes an idle connection or opens a new one, `PooledConnection` carries it, and
 * `give_back` either stores it again or lets it close; a session's connection takes the same way
 * back through a `shared_ptr` deleter. Engine copies, checked-out connections and those deleters
 * share ownership of the pool, so it lives until the last of them is gone. A registry keyed by
 * pool address lets `bound_to` turn a session's bind pointer into an engine.
 */
#include <sqlite3.h>

#include <mutex>
#include <unordered_map>
#include <utility>

#include "core/database/engine.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"

namespace core::database::engine {

namespace fs = core::platform::fs;

namespace {
// The live pools by address, so that a session's bind finds its engine.
struct PoolRegistry {
  std::mutex mutex;
  // Weak pointers, so being listed here keeps no pool alive; `bound_to` has to lock one before
  // using it.
  std::unordered_map<const void*, std::weak_ptr<void>> pools;  // of PooledConnection::Pool
};
PoolRegistry& pool_registry() {
  static PoolRegistry* registry = new PoolRegistry();  // outlives every pool
  return *registry;
}
}  // namespace

struct PooledConnection::Pool {
  // The lock ends with the destructor body, before `idle` is destroyed, so leftover connections
  // close without the registry mutex held.
  ~Pool() {
    PoolRegistry& registry = pool_registry();
    std::lock_guard lock(registry.mutex);
    registry.pools.erase(this);
  }
  EngineSettings settings;
  // Changed in place only by add_execute_hooks, so sessions made earlier see
  // the added hooks too.
  std::shared_ptr<ExecuteHooks> hooks = std::make_shared<ExecuteHooks>();
  // Guards `idle` alone; opening, pinging and rolling back happen outside it, so a slow database
  // call doesn't block other users of the pool.
  mutable std::mutex mutex;
  std::vector<std::unique_ptr<sqlite::Connection>> idle;

  std::unique_ptr<sqlite::Connection> open() const {
    auto connection = std::make_unique<sqlite::Connection>(settings.file_name, settings.mode,
                                                           settings.uri);
    if (settings.listener) settings.listener(*connection);
    return connection;
  }

  std::unique_ptr<sqlite::Connection> take_idle() {
    std::lock_guard lock(mutex);
    if (idle.empty()) return nullptr;
    auto connection = std::move(idle.back());
    idle.pop_back();
    return connection;
  }

  void give_back(std::unique_ptr<sqlite::Connection> connection) {
    if (!connection) return;
    if (sqlite3_get_autocommit(connection->handle()) == 0) {
      // Reset on return: the next user gets a connection outside any transaction.
      if (sqlite3_exec(connection->handle(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK ||
          sqlite3_get_autocommit(connection->handle()) == 0) {
        return;  // closed by the unique_ptr
      }
    }
    std::lock_guard lock(mutex);
    // With the default size of 5, a sixth idle connection isn't stored and closes when the
    // parameter is destroyed.
    if (idle.size() < settings.pool_size) idle.push_back(std::move(connection));
  }
};

// ------------------------------------------------------- PooledConnection

PooledConnection::PooledConnection(std::shared_ptr<Pool> pool,
                                   std::unique_ptr<sqlite::Connection> connection)
    : pool_(std::move(pool)), connection_(std::move(connection)) {}

PooledConnection::~PooledConnection() { close(); }

PooledConnection::PooledConnection(PooledConnection&& other) noexcept
    : pool_(std::move(other.pool_)), connection_(std::move(other.connection_)) {}

// Does nothing on a moved-from or already closed object, whose members are null; that is why the
// destructor can call it without returning a connection twice.
void PooledConnection::close() {
  if (pool_ && connection_) pool_->give_back(std::move(connection_));
  connection_.reset();
  pool_.reset();
}

sqlite::Connection& PooledConnection::driver() {
  if (!connection_) throw utils::RuntimeError("This connection is closed");
  return *connection_;
}

bool PooledConnection::in_transaction() const {
  return connection_ && sqlite3_get_autocommit(connection_->handle()) == 0;
}

namespace {

// SQLite numbers parameters from 1, so the list "a", NULL binds "a" at 1 and NULL at 2. The last
// branch takes integers and reals.
void bind_all(sqlite::Statement& statement, const Parameters& parameters) {
  int index = 1;
  for (const SqlValue& value : parameters) {
    std::visit(
        [&](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            statement.bind_null(index);
          } else if constexpr (std::is_same_v<T, Blob>) {
            statement.bind_blob(index, v.bytes);
          } else if constexpr (std::is_same_v<T, std::string>) {
            statement.bind(index, std::string_view(v));
          } else {
            statement.bind(index, v);
          }
        },
        value);
    ++index;
  }
}

SqlValue column_value(const sqlite::Statement& statement, int index) {
  switch (statement.column_type(index)) {
    case sqlite::ColumnType::integer: return statement.column_int64(index);
    case sqlite::ColumnType::real: return statement.column_double(index);
    case sqlite::ColumnType::text: return *statement.column_text(index);
    case sqlite::ColumnType::blob: return Blob{statement.column_blob(index)};
    case sqlite::ColumnType::null: break;
  }
  return std::monostate{};
}

}  // namespace

std::vector<Row> PooledConnection::exec_driver_sql(const std::string& sql,
                                                   const Parameters& parameters) {
  sqlite::Connection& connection = driver();
  // This copy keeps the hook set alive even if `set_execute_hooks` installs another one while the
  // statement runs.
  const std::shared_ptr<const ExecuteHooks> hooks = pool_->hooks;
  for (const auto& hook : hooks->before_execute) hook(sql, parameters);
  std::vector<Row> rows;
  std::int64_t rowcount = -1;
  {
    sqlite::Statement statement = connection.prepare(sql);
    bind_all(statement, parameters);
    const std::int64_t before = sqlite3_total_changes64(connection.handle());
    while (statement.step()) {
      Row row;
      const int columns = statement.column_count();
      row.reserve(static_cast<std::size_t>(columns));
      for (int i = 0; i < columns; ++i) row.push_back(column_value(statement, i));
      rows.push_back(std::move(row));
    }
    // `sqlite3_changes64` still reports the previous write after a query, so it is read only if
    // the running total moved or the statement has no result columns. A DELETE of 3 rows moves the
    // total from 10 to 13 and gives 3; an UPDATE that matches nothing has no columns and gives 0;
    // a SELECT meets neither test and stays at -1.
    if (sqlite3_total_changes64(connection.handle()) != before ||
        statement.column_count() == 0) {
      rowcount = sqlite3_changes64(connection.handle());
    }
  }
  // Skipped when a before-hook, the binding or the statement throws, so these hooks see completed
  // statements.
  for (const auto& hook : hooks->after_execute) hook(sql, parameters, rowcount);
  return rows;
}

// ------------------------------------------------------------------ Engine

Engine::Engine(EngineSettings settings) : pool_(std::make_shared<PooledConnection::Pool>()) {
  pool_->settings = std::move(settings);
  PoolRegistry& registry = pool_registry();
  std::lock_guard lock(registry.mutex);
  registry.pools[pool_.get()] = pool_;
}

std::optional<Engine> Engine::bound_to(const records::Session& session) {
  if (session.bind() == nullptr) return std::nullopt;
  PoolRegistry& registry = pool_registry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.pools.find(session.bind());
  if (it == registry.pools.end()) return std::nullopt;
  std::shared_ptr<void> pool = it->second.lock();
  if (!pool) return std::nullopt;
  // Moving the reference into the result keeps `~Pool`, which takes the same registry mutex, from
  // running here while that mutex is held.
  return Engine(std::static_pointer_cast<PooledConnection::Pool>(std::move(pool)));
}

void Engine::add_execute_hooks(records::BeforeExecuteHook before, records::AfterExecuteHook after) {
  pool_->hooks->before_execute.push_back(std::move(before));
  pool_->hooks->after_execute.push_back(std::move(after));
}

const std::string& Engine::url() const { return pool_->settings.url; }
const std::string& Engine::file_name() const { return pool_->settings.file_name; }
sqlite::OpenMode Engine::mode() const { return pool_->settings.mode; }
bool Engine::echo() const { return pool_->settings.echo; }

PooledConnection Engine::connect() {
  // `take_idle` removes what it returns, so two threads don't ping the same connection.
  // `pool_size` limits idle connections, not how many can be checked out.
  while (auto connection = pool_->take_idle()) {
    // Pre-ping: a connection that fails "SELECT 1" is closed and replaced.
    if (sqlite3_exec(connection->handle(), "SELECT 1", nullptr, nullptr, nullptr) == SQLITE_OK) {
      return PooledConnection(pool_, std::move(connection));
    }
  }
  return PooledConnection(pool_, pool_->open());
}

void Engine::dispose() {
  // Declared outside the locked block so that the connections close after the mutex is released.
  std::vector<std::unique_ptr<sqlite::Connection>> closing;
  {
    std::lock_guard lock(pool_->mutex);
    closing.swap(pool_->idle);
  }
}

std::size_t Engine::pooled() const {
  std::lock_guard lock(pool_->mutex);
  return pool_->idle.size();
}

void Engine::set_execute_hooks(ExecuteHooks hooks) {
  // Swaps in a new set instead of editing the old one, so sessions made earlier, which were handed
  // the old pointer, don't follow this change.
  pool_->hooks = std::make_shared<ExecuteHooks>(std::move(hooks));
}
const ExecuteHooks& Engine::execute_hooks() const { return *pool_->hooks; }

std::unique_ptr<records::Session> Engine::session() {
  PooledConnection checked_out = connect();
  auto pool = checked_out.pool_;
  sqlite::Connection* raw = checked_out.connection_.release();
  checked_out.pool_.reset();
  // The connection goes back to the pool when the session lets it go.
  std::shared_ptr<sqlite::Connection> shared(raw, [pool](sqlite::Connection* connection) {
    pool->give_back(std::unique_ptr<sqlite::Connection>(connection));
  });
  // The pool's address becomes the session's bind, the key that `bound_to` looks up; the deleter's
  // copy of `pool` keeps that address valid while the connection is held.
  return std::make_unique<records::Session>(std::move(shared), pool->hooks, pool.get());
}

// --------------------------------------------------------------- listeners

void _sqlite_pragmas(sqlite::Connection& connection) {
  // SQLite keeps foreign_keys, synchronous and busy_timeout per connection, so they must be set
  // again on every new one; WAL mode is recorded in the file.
  for (const char* statement : {"PRAGMA foreign_keys=ON", "PRAGMA journal_mode=WAL",
                                "PRAGMA synchronous=NORMAL", "PRAGMA busy_timeout=5000"}) {
    connection.execute(statement);
  }
}

void _set_query_only(sqlite::Connection& connection) {
  for (const char* statement :
       {"PRAGMA query_only=ON", "PRAGMA foreign_keys=ON", "PRAGMA busy_timeout=5000"}) {
    connection.execute(statement);
  }
}

// ------------------------------------------------------------------ makers

Engine make_read_write_engine(const std::string& path, bool echo) {
  const std::string parent = fs::parent_path(path);
  if (!parent.empty()) fs::make_directories(parent);
  EngineSettings settings;
  settings.url = sqlite_url(path, false);
  settings.file_name = path;
  settings.mode = sqlite::OpenMode::read_write_create;
  settings.listener = _sqlite_pragmas;
  settings.echo = echo;
  return Engine(std::move(settings));
}

Engine make_read_only_engine(const std::string& path, bool echo) {
  // Making an engine opens nothing, so without this check a missing file would surface only at the
  // first `connect`.
  if (!fs::stat_if_exists(path)) {
    throw utils::FileNotFoundError("Unable to make read only engine: No such file: " + path);
  }
  EngineSettings settings;
  settings.url = sqlite_url(path, true);
  settings.file_name = tools::schema_inspection::sqlite_ro_uri(path);
  settings.mode = sqlite::OpenMode::read_only;
  // Must go with the "file:" name above; the flag tells SQLite to parse it, "mode=ro" included.
  settings.uri = true;
  settings.listener = _set_query_only;
  settings.echo = echo;
  return Engine(std::move(settings));
}

}  // namespace core::database::engine
