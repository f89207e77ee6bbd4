#pragma once

// The session's own parts, shared by its files: the running of statements
// (hooks, the statement cache, the BEGIN sent before the first write), the
// stored forms of attribute values, and what each part offers the others.
// The identity map is in identity_map.cpp, loading (queries making records,
// relationships loaded by key) in session_load.cpp, the unit of work and its
// flush order in session_flush.cpp, transactions and savepoints with what a
// rollback restores in session_transaction.cpp, and the session's records
// and connection in session.cpp. Only those files include it.

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/database/records/errors.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"
#include "core/database/records/statement.hpp"
#include "core/database/records/types.hpp"
#include "core/database/sqlite.hpp"

namespace core::database::records {

namespace detail {

inline Datum plain_datum(const SqlValue& v) {
  struct V {
    Datum operator()(std::monostate) const { return std::monostate{}; }
    Datum operator()(std::int64_t i) const { return i; }
    Datum operator()(double f) const { return f; }
    Datum operator()(const std::string& s) const { return s; }
    Datum operator()(const Blob& b) const { return Bytes{b.bytes}; }
  };
  return std::visit(V{}, v);
}

// Text and bytes are bound in place: the parameters outlive the statement's
// use, which ends with its reset.
inline void bind_all(sqlite::Statement& st, const std::vector<SqlValue>& params) {
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int n = static_cast<int>(i + 1);
    struct V {
      sqlite::Statement& st;
      int n;
      void operator()(std::monostate) const { st.bind_null(n); }
      void operator()(std::int64_t v) const { st.bind(n, v); }
      void operator()(double v) const { st.bind(n, v); }
      void operator()(const std::string& v) const { st.bind_in_place(n, v); }
      void operator()(const Blob& v) const { st.bind_blob_in_place(n, v.bytes); }
    };
    std::visit(V{st, n}, params[i]);
  }
}

inline bool is_write(std::string_view sql) {
  std::size_t i = 0;
  while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t')) ++i;
  auto starts = [&](std::string_view word) {
    if (sql.size() - i < word.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k)
      if (std::toupper(static_cast<unsigned char>(sql[i + k])) != word[k]) return false;
    return true;
  };
  return starts("INSERT") || starts("UPDATE") || starts("DELETE") || starts("REPLACE");
}

inline SqlValue to_sql(const ColumnTypePtr& type, const Datum& v) {
  if (is_none(v)) return std::monostate{};
  return type->bind(v);
}

inline bool contains_ptr(const std::vector<RecordPtr>& v, const Record* r) {
  return std::any_of(v.begin(), v.end(), [&](const RecordPtr& p) { return p.get() == r; });
}

inline void erase_ptr(std::vector<RecordPtr>& v, const Record* r) {
  v.erase(std::remove_if(v.begin(), v.end(), [&](const RecordPtr& p) { return p.get() == r; }), v.end());
}

}  // namespace detail

// The session's internals, which reach into its records' state.
struct Session::Impl {
  // Prepared statements of this session's texts (as Python's driver keeps a
  // statement cache of its own).
  static sqlite::Statement& prepared(Session& s, const std::string& sql) {
    auto& cache = s.cache();
    auto it = cache.find(sql);
    if (it != cache.end()) return *it->second;  // reset after its last use
    if (cache.size() >= 128) cache.clear();
    auto st = std::make_unique<sqlite::Statement>(s.connection(), sql);
    return *cache.emplace(sql, std::move(st)).first->second;
  }

  // Runs one statement: hooks around it, rows to `on_row`. Returns the row
  // count. `kept`: the caller's own slot for the statement of `sql`, prepared
  // on first use, in place of the session's cache.
  template <typename F>
  static std::int64_t run(Session& s, const std::string& sql, const std::vector<SqlValue>& params, F&& on_row,
                          std::unique_ptr<sqlite::Statement>* kept = nullptr) {
    sqlite::Connection& connection = s.connection();
    const bool write = detail::is_write(sql);
    if (write) ensure_begun(s);
    if (s.hooks_)
      for (const auto& h : s.hooks_->before_execute) h(sql, params);
    if (kept && !*kept) *kept = std::make_unique<sqlite::Statement>(connection, sql);
    sqlite::Statement& st = kept ? **kept : prepared(s, sql);
    std::int64_t rowcount = -1;
    try {
      detail::bind_all(st, params);
      while (st.step()) on_row(st);
      if (write) rowcount = sqlite3_changes(connection.handle());
      st.reset();
    } catch (...) {
      st.reset();
      throw;
    }
    if (s.hooks_)
      for (const auto& h : s.hooks_->after_execute) h(sql, params, rowcount);
    return rowcount;
  }

  static std::int64_t run(Session& s, const std::string& sql, const std::vector<SqlValue>& params) {
    return run(s, sql, params, [](const sqlite::Statement&) {});
  }

  // Transaction control the driver sends on its own (no hooks, as in Python).
  static void raw(Session& s, const char* sql) { s.connection().execute(sql); }

  static void ensure_begun(Session& s) {
    if (s.sqlite_begun_) return;
    raw(s, "BEGIN");
    s.sqlite_begun_ = true;
  }

  static void autobegin(Session& s) {
    if (!s.stack_.empty()) return;
    auto tx = std::unique_ptr<Transaction>(new Transaction());
    tx->session_ = &s;
    s.stack_.push_back(std::move(tx));
  }

  static void check_usable(const Session& s) {
    if (!s.connection_) throw ResourceClosedError(s.released_);
    for (const auto& tx : s.stack_)
      if (tx->failure_)
        throw PendingRollbackError(
            "This Session's transaction has been rolled back due to a previous exception during flush. To begin a "
            "new transaction with this Session, first issue Session.rollback(). Original exception was: " +
            *tx->failure_);
  }

  // ------------------------------------------------------------ stored values
  static SqlValue bound(const Mapper& m, std::size_t slot, const Datum& v) {
    return detail::to_sql(m.attributes()[slot].expression().column().type, v);
  }

  static Expr equals_stored(const ColumnRef& col, const SqlValue& v) {
    return column(*col.table, col.column().name) == literal(detail::plain_datum(v));
  }

  // The stored values of a record's attributes at `slots`.
  static std::vector<SqlValue> ref_key(Record& r, const std::vector<std::size_t>& slots) {
    std::vector<SqlValue> key;
    for (auto slot : slots) key.push_back(bound(*r.mapper_, slot, r.get(r.mapper_->attributes()[slot].key)));
    return key;
  }

  // The primary-key columns of a mapper as "table.column", those of its
  // base table where the key spans the tables of a joined kind.
  static std::vector<std::string> key_column_names(const Mapper& m) {
    std::vector<std::string> names;
    const Table* base_table = m.base().tables().front();
    for (const ColumnAttribute* a : m.primary_key()) {
      const ColumnRef* chosen = &a->columns.front();
      for (const ColumnRef& ref : a->columns)
        if (ref.table == base_table) chosen = &ref;
      names.push_back(chosen->table->name() + "." + chosen->column().name);
    }
    return names;
  }

  // -------------------------------------------------- defined in their files
  // session_load.cpp: queries, the records their rows make, relationships.
  struct Load;
  // session_flush.cpp: the unit of work.
  struct Flush;
  static void flush(Session& s);
  static void assign_raw(Session& s, Record& r, std::size_t slot, Datum v);
  // session.cpp: a record leaving the session, and a record expired.
  static void detach(Session& s, Record& r, RecordStatus status);
  static void expire(Record& r);
  // session_transaction.cpp: what a rollback restores.
  static void restore(Session& s, Transaction& tx, bool dirty_only);
};

}  // namespace core::database::records
