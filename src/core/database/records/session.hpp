#pragma once

// The session: records of one SQLite connection, with an identity map, a
// unit of work and transactions.
//
// One record per identity: a query that returns a held record keeps the
// values it holds (only unloaded attributes are filled). `flush` writes
// pending changes: inserts parents before children and a joined record's base
// row before its kind row, in add order; fills foreign keys from the parent
// after its insert; reads row-id keys back; updates only changed columns of
// changed rows (a column's update default only on a row being updated);
// deletes a deleted record's rows of the association tables of its
// relationships first, then kind rows before base rows and children before
// parents. A relationship through an association table loads (lazily or by
// `selectinload`) with the table joined in. An UPDATE
// that matches no row raises StaleDataError. A record whose primary key was
// changed moves in the identity map when the flush has written it: the new
// key finds it, the old one nothing, and later statements name the new key.
// A new key that another held record has is refused as the database refuses
// it (IntegrityError "UNIQUE constraint failed: ..."), and nothing moves.
//
// Transactions: the first statement opens the session's transaction
// (`in_transaction`); SQLite's own BEGIN is sent just before the first write
// or SAVEPOINT, so reads before it hold no read snapshot, and a savepoint
// never stands alone as SQLite's outermost transaction (its RELEASE would
// commit). `commit` flushes and commits; `rollback` undoes everything: the
// records added in the undone scope leave the session, a record whose key
// was written in it goes back under its old key, and the others are
// expired, so nothing undone is flushed again. `begin_nested` flushes, then
// takes a SAVEPOINT whose rollback keeps the outer transaction. After a
// failed flush only a rollback is accepted (PendingRollbackError); rolling
// back the savepoint the failure happened in makes the outer transaction
// usable again. No autoflush; nothing is expired on commit.
//
// Hooks: `before_execute` and `after_execute` see every statement the session
// sends (text, parameters, and after it the row count: rows changed by
// INSERT, UPDATE and DELETE, -1 for others), SAVEPOINT statements included;
// BEGIN, COMMIT and ROLLBACK are the driver's own, as in Python, and pass no
// hook. The engine runs its `ConnectHook` on each new connection. The session
// keeps its prepared statements (at most 128, and one per INSERT text) until
// it is destroyed.
//
// A session and its records are used by one thread at a time. Errors of
// SQLite pass through with their kinds and texts (`sqlite::SqliteError`);
// the layer's own are in `records/errors.hpp`.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/database/records/statement.hpp"
#include "core/database/records/types.hpp"
#include "core/database/sqlite.hpp"

namespace core::database::records {

using ConnectHook = std::function<void(sqlite::Connection& connection)>;
using BeforeExecuteHook = std::function<void(const std::string& sql, const std::vector<SqlValue>& parameters)>;
using AfterExecuteHook =
    std::function<void(const std::string& sql, const std::vector<SqlValue>& parameters, std::int64_t rowcount)>;

struct ExecuteHooks {
  std::vector<BeforeExecuteHook> before_execute;
  std::vector<AfterExecuteHook> after_execute;
};

// One result item: a value, or a record (nullptr for an outer-join miss).
struct Cell {
  Datum value;
  RecordPtr record;
};

class Result {
 public:
  const std::vector<std::string>& labels() const noexcept { return labels_; }
  const std::vector<std::vector<Cell>>& rows() const noexcept { return rows_; }
  // A row as (label, value) pairs in column order.
  std::vector<std::pair<std::string, Datum>> mapping(std::size_t row) const;
  // The same as dynamic values (a record as its object, None for a miss).
  std::vector<std::pair<std::string, utils::value::Value>> values(std::size_t row) const;

 private:
  friend class Session;
  std::vector<std::string> labels_;
  std::vector<std::vector<Cell>> rows_;
};

class Session;

class Transaction {
 public:
  // Flushes, then RELEASE (nested) or COMMIT (outermost).
  void commit();
  // ROLLBACK TO the savepoint (nested) or ROLLBACK, then restores the records.
  void rollback();
  bool nested() const noexcept { return nested_; }
  bool is_active() const noexcept { return active_; }
  Transaction* parent() const noexcept { return parent_; }
  // "<SessionTransaction at 0x...>"
  std::string repr() const;

 private:
  friend class Session;
  Session* session_ = nullptr;
  Transaction* parent_ = nullptr;
  bool nested_ = false;
  bool active_ = true;
  std::string savepoint_;
  std::optional<std::string> failure_;  // the message of a failed flush
  std::vector<RecordPtr> new_;          // inserted or added in this scope
  std::vector<RecordPtr> dirty_;        // updated in this scope
  std::vector<RecordPtr> deleted_;      // deleted in this scope
  // Records whose changed key was written in this scope, each with the key
  // it had before, in the order of the writes.
  std::vector<std::pair<RecordPtr, detail::StoredKey>> moved_;
};

class Session : public std::enable_shared_from_this<Session> {
 public:
  // Over a connection the caller keeps open while the session lives.
  explicit Session(sqlite::Connection& connection, std::shared_ptr<const ExecuteHooks> hooks = nullptr);
  // Over a connection the session shares (an engine's pooled connection goes
  // back when the last owner lets it go). `bind` is what the session is bound
  // to (an engine), or nullptr for a plain connection.
  explicit Session(std::shared_ptr<sqlite::Connection> connection, std::shared_ptr<const ExecuteHooks> hooks = nullptr,
                   const void* bind = nullptr);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // ResourceClosedError once released.
  sqlite::Connection& connection() const;
  const void* bind() const noexcept { return bind_; }
  // The session's number, from 1 in the order sessions are made.
  std::uint64_t hash_key() const noexcept { return hash_key_; }
  // Closes, then lets go of the connection and of every statement prepared
  // on it, so that nothing of the session keeps the database file open.
  // From then on every call that needs the connection raises
  // ResourceClosedError with `reason` as its text, until `rebind`; `close`
  // and `rollback` stay harmless.
  void release(std::string reason);
  bool released() const noexcept { return !connection_; }
  // Closes, then goes on over the connection, hooks and bind of `fresh` (a
  // session that holds nothing yet), which is left released: whoever holds
  // this session works on the new connection from its next call.
  void rebind(Session& fresh);

  // ------------------------------------------------------------------ records
  // The record of a mapper by primary key: from the identity map first, then
  // the database (polymorphic: the record of its kind); nullptr when none.
  RecordPtr get(const Mapper& mapper, const std::vector<Datum>& key);
  RecordPtr get(const Mapper& mapper, const Datum& key) { return get(mapper, std::vector<Datum>{key}); }
  // Adds a transient record (and, along relationships that cascade, the
  // records it refers to). A persistent record of this session is accepted.
  void add(const RecordPtr& record);
  // Marks a persistent record for deletion at the next flush; a pending one
  // leaves the session.
  void delete_(const RecordPtr& record);
  // The session's instance of the record's identity (from the map, the
  // database, or a new pending one) takes the given record's loaded values
  // and relationships; the given record is unchanged.
  RecordPtr merge(const RecordPtr& record);
  void expunge(const RecordPtr& record);
  void expunge_all();
  // Marks the loaded attributes unloaded: the next read loads them again.
  void expire(const RecordPtr& record);
  void expire_all();
  void refresh(const RecordPtr& record);
  // Rolls back and detaches every record.
  void close();
  bool contains(const Record& record) const noexcept { return record.session() == this; }

  // ------------------------------------------------------------- transactions
  void flush();
  void commit();
  void rollback();
  // InvalidRequestError when a transaction is already open.
  Transaction& begin();
  Transaction& begin_nested();
  // Scoped forms: `work` runs inside the transaction, which commits when it
  // returns and rolls back, rethrowing, when it throws.
  void begin(const std::function<void(Session&)>& work);
  void begin_nested(const std::function<void(Session&)>& work);
  bool in_transaction() const noexcept { return !stack_.empty(); }
  // The outermost open transaction, or nullptr.
  Transaction* get_transaction() const noexcept { return stack_.empty() ? nullptr : stack_.front().get(); }
  static constexpr bool autoflush = false;
  static constexpr bool expire_on_commit = false;

  // --------------------------------------------------------------- statements
  Result execute(const Select& statement);
  // The records of a select of one entity.
  std::vector<RecordPtr> scalars(const Select& statement);
  // The first column of the first row; none without a row.
  Datum scalar(const Select& statement);
  // The one value of the one row; NoResultFound, MultipleResultsFound.
  Datum scalar_one(const Select& statement);
  // A statement of the layer's own text ("PRAGMA query_only"); values as stored.
  Result execute_text(const std::string& sql, const std::vector<SqlValue>& parameters = {});

 private:
  friend class Record;
  friend struct RecordAccess;
  friend class Transaction;
  struct Impl;

  void touch(Record& record);
  std::unordered_map<std::string, std::unique_ptr<sqlite::Statement>>& cache();
  const Metadata& metadata_for_flush() const;
  void load_unloaded(Record& record);
  void load_relationship(Record& record, const Relationship& rel);

  std::shared_ptr<sqlite::Connection> connection_;
  std::shared_ptr<const ExecuteHooks> hooks_;
  const void* bind_ = nullptr;
  std::uint64_t hash_key_ = 0;
  std::string released_;  // the text of the error a released session raises
  std::vector<std::unique_ptr<Transaction>> stack_;
  bool sqlite_begun_ = false;
  unsigned savepoint_counter_ = 0;
  std::uint64_t order_counter_ = 0;
  // The identity map: at most one record per (base mapper, stored key), the
  // key being the record's own `identity_`, which changes only where a flush
  // writes a changed key (and a rollback undoes that), the record moving
  // from its old key to its new one. The records lie in a dense list in the order they came
  // in; an index of 8-byte slots (the hash's high half, position in the
  // list) finds them by open addressing with linear probing from the slot
  // the high half names, so a lookup reads a small table, compares keys only
  // on an equal high half, and the table is rebuilt from its own slots.
  // The list and the table are kept in pieces of a fixed size, so that a
  // large load copies no entry and asks for no large block as they grow.
  class IdentityMap {
   public:
    static std::size_t hash(const Mapper* base, const detail::StoredKey& key) noexcept;
    // The held record of the key, or nullptr.
    const RecordPtr* find(const Mapper* base, const detail::StoredKey& key) const {
      return find(base, key, hash(base, key));
    }
    const RecordPtr* find(const Mapper* base, const detail::StoredKey& key, std::size_t hash) const;
    // Starts fetching the slot a lookup of the hash reads first.
    void prefetch(std::size_t hash) const noexcept {
      if (!slots_.empty()) __builtin_prefetch(&slots_[home(hash, slots_.size() - 1)]);
    }
    // Holds the record under its identity unless one is held there (false).
    bool insert(const RecordPtr& record) {
      const Mapper* base = &record->mapper().base();
      return !hold(base, record, hash(base, record->identity_));
    }
    // The record held under the identity of `record` (whose base mapper is
    // `base`), or nullptr once `record` is held there: one probe for both.
    RecordPtr* hold(const Mapper* base, const RecordPtr& record, std::size_t hash);
    // Holds the record under its identity, in place of any other.
    void assign(const RecordPtr& record);
    // Lets go of the record held under the key (only when it is `only`, if given).
    void erase(const Mapper* base, const detail::StoredKey& key, const Record* only = nullptr);
    void clear() noexcept;
    std::size_t size() const noexcept { return entries_.size(); }
    // Calls `f` with each held record; `f` must not change the map.
    template <typename F>
    void for_each(F&& f) const {
      for (std::size_t p = 0; p < entries_.size(); ++p) f(entries_[p]);
    }

   private:
    // A list of records in blocks of a fixed size, each made when the list
    // reaches it and filled as entries come: small enough that the allocator
    // hands out and takes back ordinary heap memory for them.
    class Entries {
     public:
      Entries() = default;
      Entries(const Entries&) = delete;
      Entries& operator=(const Entries&) = delete;
      ~Entries() { clear(); }
      std::size_t size() const noexcept { return size_; }
      bool empty() const noexcept { return size_ == 0; }
      RecordPtr& operator[](std::size_t p) noexcept { return blocks_[p / kBlock][p % kBlock]; }
      const RecordPtr& operator[](std::size_t p) const noexcept { return blocks_[p / kBlock][p % kBlock]; }
      void push_back(const RecordPtr& record);
      void pop_back() noexcept;
      void clear() noexcept;

     private:
      static constexpr std::size_t kBlock = 512;
      std::vector<RecordPtr*> blocks_;  // raw storage; a record's place is made as it is pushed
      std::size_t size_ = 0;
    };
    // The table of slots, all zero when made, in pages of a fixed size for
    // the same reason; a table smaller than a page is one page of its size.
    class Slots {
     public:
      std::size_t size() const noexcept { return size_; }
      bool empty() const noexcept { return size_ == 0; }
      std::uint64_t& operator[](std::size_t i) noexcept { return pages_[i / kPage][i % kPage]; }
      const std::uint64_t& operator[](std::size_t i) const noexcept { return pages_[i / kPage][i % kPage]; }
      // A table of `count` empty slots (a power of two) in place of this one.
      void assign(std::size_t count);
      void clear() noexcept {
        pages_.clear();
        size_ = 0;
      }

     private:
      static constexpr std::size_t kPage = 4096;
      std::vector<std::unique_ptr<std::uint64_t[]>> pages_;
      std::size_t size_ = 0;
    };
    // A slot: the hash's high half, and the entry's position plus one (0: empty).
    static std::uint64_t slot_of(std::size_t hash, std::size_t position) noexcept {
      return (static_cast<std::uint64_t>(hash) & 0xffffffff00000000ULL) | (position + 1);
    }
    // The slot where a probe for the hash (or for a slot made of it) starts.
    static std::size_t home(std::uint64_t hash, std::size_t mask) noexcept {
      return static_cast<std::size_t>(hash >> 32) & mask;
    }
    // The slot of the key's entry, or of the empty slot where it would go.
    std::size_t locate(const Mapper* base, const detail::StoredKey& key, std::size_t hash) const;
    // The slot that holds the entry at `position`.
    std::size_t slot_holding(std::size_t position) const;
    void rebuild(std::size_t slots);
    Slots slots_;
    Entries entries_;
  };
  IdentityMap identity_map_;
  std::vector<RecordPtr> pending_;   // added, in add order
  std::vector<RecordPtr> deleting_;  // marked for deletion
  std::vector<RecordPtr> touched_;   // persistent records changed since the last flush
  bool flushing_ = false;
  std::vector<std::unique_ptr<Transaction>> graveyard_;  // ended, kept for late calls
  std::unordered_map<std::string, std::unique_ptr<sqlite::Statement>> statements_;
  // The INSERT of a table and set of included columns, and its statement.
  struct InsertStatement {
    std::string sql;
    std::unique_ptr<sqlite::Statement> statement;
  };
  std::map<std::pair<const Table*, std::uint64_t>, InsertStatement> inserts_;
};

}  // namespace core::database::records
