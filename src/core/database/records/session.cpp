// The session itself: its connection and its lifetime, and the records it
// holds (add, delete, merge, expunge, expire).

#include "core/database/records/session.hpp"

#include <atomic>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/database/records/errors.hpp"
#include "core/database/records/record_access.hpp"
#include "core/database/records/session_detail.hpp"
#include "core/utils/errors.hpp"

namespace core::database::records {

using detail::contains_ptr;
using detail::erase_ptr;

namespace {

// Sessions are numbered from 1 in the order they are made, as Python's are.
std::uint64_t next_hash_key() noexcept {
  // Atomic, so sessions made on different threads still get distinct numbers; the increment comes
  // before the return, so the first is 1.
  static std::atomic<std::uint64_t> made{0};
  return ++made;
}

}  // namespace

// Changes only the record: the caller takes it out of the identity map and the session's lists.
// Its loaded values stay, so they can still be read without a session.
void Session::Impl::detach(Session& s, Record& r, RecordStatus status) {
  (void)s;
  RecordAccess::demote(r);
  r.session_ = nullptr;
  r.status_ = status;
  r.touched_ = false;
  r.clear_relation_changes();
}

// Drops unflushed changes along with the loaded values. The identity stays, so the record can be
// loaded again by key. The caller must also take it off `touched_`.
void Session::Impl::expire(Record& r) {
  for (std::size_t i = 0; i < r.values_.size(); ++i) {
    r.loaded_[i] = false;
    r.values_[i] = std::monostate{};
  }
  r.clear_changes();
  const std::size_t relations = r.mapper_->relationship_slot_count();
  for (std::size_t i = 0; i < relations; ++i) r.relations_[i] = Record::RelSlot{};
  r.touched_ = false;
  r.clear_relation_changes();
}

// ------------------------------------------------------------------ Session

Session::Session(sqlite::Connection& connection, std::shared_ptr<const ExecuteHooks> hooks)
    : connection_(std::shared_ptr<sqlite::Connection>(std::shared_ptr<void>(), &connection)),
      hooks_(std::move(hooks)),
      hash_key_(next_hash_key()) {}

Session::Session(std::shared_ptr<sqlite::Connection> connection, std::shared_ptr<const ExecuteHooks> hooks,
                 const void* bind)
    : connection_(std::move(connection)), hooks_(std::move(hooks)), bind_(bind), hash_key_(next_hash_key()) {
  // A null connection is how a released session is recognised, so none may start out that way.
  if (!connection_) throw InvalidRequestError("A session needs a connection");
}

Session::~Session() {
  // An exception leaving a destructor would end the process.
  try {
    close();
  } catch (...) {
  }
  inserts_.clear();
  statements_.clear();
}

sqlite::Connection& Session::connection() const {
  if (!connection_) throw ResourceClosedError(released_);
  return *connection_;
}

void Session::release(std::string reason) {
  // A failure in `close` is held until the statements and the connection are let go, so the
  // session ends up released either way.
  std::exception_ptr failure;
  try {
    close();
  } catch (...) {
    failure = std::current_exception();
  }
  inserts_.clear();
  statements_.clear();
  connection_.reset();
  released_ = std::move(reason);
  if (failure) std::rethrow_exception(failure);
}

void Session::rebind(Session& fresh) {
  if (&fresh == this) return;
  // Both sessions close while each still has its own connection, so each ROLLBACK goes to the
  // database whose transaction it ends.
  close();
  fresh.close();
  // Cached statements are found by their text but belong to the connection they were prepared on,
  // so none may outlive the switch.
  inserts_.clear();
  statements_.clear();
  fresh.inserts_.clear();
  fresh.statements_.clear();
  // The move leaves `fresh` with a null connection, which is what makes it count as released.
  connection_ = std::move(fresh.connection_);
  hooks_ = std::move(fresh.hooks_);
  bind_ = fresh.bind_;
  released_.clear();
  fresh.released_ = "This Session's connection was handed over to another session";
}

std::unordered_map<std::string, std::unique_ptr<sqlite::Statement>>& Session::cache() { return statements_; }

const Metadata& Session::metadata_for_flush() const {
  // The first record found speaks for the whole flush; at least one of the three lists must hold
  // something.
  for (const auto* list : {&pending_, &touched_, &deleting_})
    if (!list->empty()) return list->front()->mapper_->registry().metadata();
  throw InvalidRequestError("nothing to flush");
}

void Session::touch(Record& record) {
  if (record.touched_) return;
  // Set even for a record without a session: `add` reads the flag later to queue changes made
  // while it was detached. It also keeps a record from being queued twice.
  record.touched_ = true;
  if (record.status_ == RecordStatus::persistent && record.session_ == this) touched_.push_back(record.shared_from_this());
}

void Session::add(const RecordPtr& record) {
  if (!record) throw utils::TypeError("None is not a record");
  if (record->session_ == this) return;
  if (record->session_)
    throw InvalidRequestError("Object '" + record->instance_str() + "' is already attached to session '" +
                              std::to_string(record->session_->hash_key_) + "' (this is '" + std::to_string(hash_key_) +
                              "')");
  // A detached record has a row already, so it comes back as persistent and is not inserted again.
  // The identity map is tried first, so a refused record is left unchanged.
  if (!record->identity_.empty() && record->status_ != RecordStatus::transient) {
    if (!identity_map_.insert(record))
      throw InvalidRequestError("Can't attach instance " + record->instance_str() +
                                "; another instance with the same identity key is already present in this session.");
    record->session_ = this;
    record->status_ = RecordStatus::persistent;
    if (record->touched_) touched_.push_back(record);
  } else {
    record->session_ = this;
    record->status_ = RecordStatus::pending;
    record->order_ = ++order_counter_;
    pending_.push_back(record);
  }
  // Along relationships that cascade.
  for (const Relationship* rel : record->mapper_->relationships()) {
    if (!rel->declaration.cascade_save_update) continue;
    const auto& slot = record->relations_[rel->slot];
    // An unloaded relationship is skipped, so adding a record runs no query for it.
    if (!slot.loaded) continue;
    if (rel->uselist) {
      // The record's own session was set before this walk, so a cycle such as A to B to A stops
      // here.
      for (const auto& t : slot.items)
        if (!t->session_) add(t);
    } else if (auto t = slot.value(); t && !t->session_) {
      add(t);
    }
  }
}

void Session::delete_(const RecordPtr& record) {
  if (record->session_ != this && record->status_ == RecordStatus::transient)
    throw InvalidRequestError("Instance '" + record->instance_str() + "' is not persisted");
  // A pending record has no row to delete, so leaving the session is enough.
  if (record->status_ == RecordStatus::pending) {
    expunge(record);
    return;
  }
  // A detached record is attached first, which can raise if its identity is already held here.
  if (record->session_ != this) add(record);
  if (!contains_ptr(deleting_, record.get())) deleting_.push_back(record);
}

RecordPtr Session::merge(const RecordPtr& given) {
  std::map<const Record*, RecordPtr> memo;
  std::function<RecordPtr(const RecordPtr&)> merge_one = [&](const RecordPtr& g) -> RecordPtr {
    if (!g) return nullptr;
    if (g->session_ == this) return g;
    // A record reached twice, by a cycle or by two paths, gets the same target.
    if (auto it = memo.find(g.get()); it != memo.end()) return it->second;
    const Mapper& m = *g->mapper_;
    std::vector<Datum> key;
    bool complete = true;
    for (const auto* a : m.primary_key()) {
      // One missing key part is enough: with (1, None) no lookup is made and a new pending record
      // is the target.
      if (!g->loaded_[a->slot] || is_none(g->values_[a->slot])) complete = false;
      key.push_back(g->values_[a->slot]);
    }
    RecordPtr target = complete ? get(m, key) : nullptr;
    if (!target) {
      target = m.make_record();
      add(target);
    }
    // Noted before the relationships are followed, since they may lead back to this record.
    memo[g.get()] = target;
    for (const auto& a : m.attributes()) {
      if (!g->loaded_[a.slot]) continue;
      if (target->loaded_[a.slot] && datum_equal(target->values_[a.slot], g->values_[a.slot])) continue;
      Impl::assign_raw(*this, *target, a.slot, g->values_[a.slot]);
    }
    for (const Relationship* rel : m.relationships()) {
      const auto& gs = g->relations_[rel->slot];
      if (!gs.loaded || !rel->declaration.cascade_merge) continue;
      if (rel->uselist) {
        std::vector<RecordPtr> merged;
        for (const auto& item : gs.items) merged.push_back(merge_one(item));
        const auto current = target->get_many(rel->key);
        // With 1 and 2 held and 2 and 3 merged, 1 is removed here.
        for (const auto& c : current)
          if (!contains_ptr(merged, c.get())) target->remove(rel->key, c);
        for (const auto& item : merged) target->append(rel->key, item);
      } else {
        target->set_one(rel->key, merge_one(gs.value()));
      }
    }
    return target;
  };
  return merge_one(given);
}

void Session::expunge(const RecordPtr& record) {
  if (record->session_ != this)
    throw InvalidRequestError("Instance " + record->instance_str() + " is not present in this Session");
  if (!record->identity_.empty()) identity_map_.erase(&record->mapper_->base(), record->identity_);
  erase_ptr(pending_, record.get());
  erase_ptr(touched_, record.get());
  erase_ptr(deleting_, record.get());
  // The identity decides the status, and with it whether a later `add` treats the record as new or
  // as already stored.
  Impl::detach(*this, *record, record->identity_.empty() ? RecordStatus::transient : RecordStatus::detached);
}

void Session::expunge_all() {
  // Records are detached while the map and lists still hold them; the callback leaves the map
  // itself alone.
  identity_map_.for_each([&](const RecordPtr& r) { Impl::detach(*this, *r, RecordStatus::detached); });
  for (auto& r : pending_) Impl::detach(*this, *r, RecordStatus::transient);
  identity_map_.clear();
  pending_.clear();
  touched_.clear();
  deleting_.clear();
}

void Session::expire(const RecordPtr& record) {
  if (record->session_ != this || record->status_ != RecordStatus::persistent)
    throw InvalidRequestError("Instance " + record->instance_str() + " is not persistent within this Session");
  Impl::expire(*record);
  // Its changes are gone, so the next flush has nothing to write for it.
  erase_ptr(touched_, record.get());
}

// Pending records are left out: their values are not in the database yet and could not be loaded
// again.
void Session::expire_all() {
  identity_map_.for_each([](const RecordPtr& r) { Impl::expire(*r); });
  touched_.clear();
}

void Session::refresh(const RecordPtr& record) {
  expire(record);
  load_unloaded(*record);
}

void Session::close() {
  if (!stack_.empty()) {
    // SQLite refuses a ROLLBACK when no BEGIN was sent, as after reads alone. One ROLLBACK also
    // ends every savepoint inside.
    if (sqlite_begun_) {
      try {
        Impl::raw(*this, "ROLLBACK");
      } catch (...) {
      }
    }
    sqlite_begun_ = false;
    for (auto& tx : stack_) tx->active_ = false;
    // Callers may still hold references from `begin` or `begin_nested`; moving the owning pointers
    // keeps those objects at their addresses, now inactive.
    for (auto& tx : stack_) graveyard_.push_back(std::move(tx));
    stack_.clear();
  }
  expunge_all();
}

}  // namespace core::database::records
