// Transactions: begin, commit and rollback, savepoints, and what a rollback
// restores (the records of the undone scope, and the key moves it recorded,
// undone last first).

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/database/records/session_detail.hpp"

namespace core::database::records {

using detail::erase_ptr;

// Brings the in-memory records back in line once the SQL rollback has run. The order counts:
// records new in the scope lose their identity first, so the revival loop skips any of them that
// were also deleted, and key moves come last because they apply only to records already persistent
// in s. With dirty_only, used for savepoints, just the dirty, touched and revived records are
// expired; otherwise the whole identity map is.
void Session::Impl::restore(Session& s, Transaction& tx, bool dirty_only) {
  std::vector<RecordPtr> gone = tx.new_;
  for (auto& r : s.pending_) gone.push_back(r);
  for (auto& r : gone) {
    if (r->session_ != &s) continue;
    if (!r->identity_.empty()) s.identity_map_.erase(&r->mapper_->base(), r->identity_, r.get());
    r->identity_.clear();
    detach(s, *r, RecordStatus::transient);
    erase_ptr(s.touched_, r.get());
  }
  s.pending_.clear();
  std::vector<RecordPtr> revived = tx.deleted_;
  for (auto& r : s.deleting_) revived.push_back(r);
  for (auto& r : revived) {
    if (r->identity_.empty()) continue;
    r->session_ = &s;
    r->status_ = RecordStatus::persistent;
    s.identity_map_.assign(r);
  }
  s.deleting_.clear();
  // Records whose key this scope wrote go back under the key they had, the
  // last move undone first.
  for (auto m = tx.moved_.rbegin(); m != tx.moved_.rend(); ++m) {
    // If a key went from 1 to 2 and then to 3, moved_ holds the old keys 1 and 2; walking
    // backwards gives 2, then 1.
    Record& r = *m->first;
    if (r.session_ != &s || r.status_ != RecordStatus::persistent) continue;
    s.identity_map_.erase(&r.mapper_->base(), r.identity_, &r);
    r.identity_ = m->second;
    s.identity_map_.assign(m->first);
  }
  std::vector<RecordPtr> to_expire;
  if (dirty_only) {
    to_expire = tx.dirty_;
    for (auto& r : s.touched_) to_expire.push_back(r);
    for (auto& r : revived) to_expire.push_back(r);
  } else {
    s.identity_map_.for_each([&](const RecordPtr& r) { to_expire.push_back(r); });
  }
  for (auto& r : to_expire)
    if (r->session_ == &s) expire(*r);
  s.touched_.clear();
}

// -------------------------------------------------------------- Transaction

std::string Transaction::repr() const {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
  return std::string("<SessionTransaction at ") + buf + ">";
}

void Transaction::commit() {
  if (!active_) throw InvalidRequestError("This transaction is inactive");
  Session& s = *session_;
  Session::Impl::check_usable(s);
  // Inner transactions first.
  while (s.stack_.back().get() != this) s.stack_.back()->commit();
  // Flushed before the release or commit so that unwritten changes belong to this scope. If it
  // throws, the transaction stays active and on the stack.
  Session::Impl::flush(s);
  if (nested_) {
    Session::Impl::run(s, "RELEASE SAVEPOINT " + savepoint_, {});
    for (auto* list : {&new_, &dirty_, &deleted_}) (void)list;
    // A released savepoint is not final: the parent can still roll back, and needs these lists to
    // restore the records.
    for (auto& r : new_) parent_->new_.push_back(r);
    for (auto& r : dirty_) parent_->dirty_.push_back(r);
    for (auto& r : deleted_) parent_->deleted_.push_back(r);
    for (auto& m : moved_) parent_->moved_.push_back(std::move(m));
  } else {
    if (s.sqlite_begun_) Session::Impl::raw(s, "COMMIT");
    s.sqlite_begun_ = false;
    // Deleted records are let go only at the outermost commit, since until then a rollback may
    // revive them.
    for (auto& r : deleted_)
      if (r->session_ == &s) Session::Impl::detach(s, *r, RecordStatus::detached);
  }
  active_ = false;
  new_.clear();
  dirty_.clear();
  deleted_.clear();
  moved_.clear();
  // Kept alive in graveyard_ because this method is still running on the object, and scoped may
  // yet call is_active on it.
  s.graveyard_.push_back(std::move(s.stack_.back()));
  s.stack_.pop_back();
}

void Transaction::rollback() {
  if (!active_) throw InvalidRequestError("This transaction is inactive");
  Session& s = *session_;
  // Inner transactions are undone with this one.
  while (s.stack_.back().get() != this) {
    // Inner scopes send no SQL of their own, as the rollback below also discards later savepoints.
    // Their lists are merged here so that one restore covers them.
    Transaction& inner = *s.stack_.back();
    for (auto& r : inner.new_) new_.push_back(r);
    for (auto& r : inner.dirty_) dirty_.push_back(r);
    for (auto& r : inner.deleted_) deleted_.push_back(r);
    for (auto& m : inner.moved_) moved_.push_back(std::move(m));
    inner.active_ = false;
    s.graveyard_.push_back(std::move(s.stack_.back()));
    s.stack_.pop_back();
  }
  if (nested_) {
    Session::Impl::run(s, "ROLLBACK TO SAVEPOINT " + savepoint_, {});
    // SQLite keeps a savepoint after rolling back to it, so it has to be released as well.
    Session::Impl::run(s, "RELEASE SAVEPOINT " + savepoint_, {});
    Session::Impl::restore(s, *this, true);
  } else {
    if (s.sqlite_begun_) Session::Impl::raw(s, "ROLLBACK");
    s.sqlite_begun_ = false;
    Session::Impl::restore(s, *this, false);
  }
  active_ = false;
  failure_.reset();
  s.graveyard_.push_back(std::move(s.stack_.back()));
  s.stack_.pop_back();
}

void Session::commit() {
  Impl::check_usable(*this);
  Impl::autobegin(*this);
  stack_.front()->commit();
}

void Session::rollback() {
  if (stack_.empty()) return;
  stack_.front()->rollback();
}

Transaction& Session::begin() {
  if (!stack_.empty()) throw InvalidRequestError("A transaction is already begun on this Session.");
  Impl::autobegin(*this);
  return *stack_.back();
}

Transaction& Session::begin_nested() {
  Impl::check_usable(*this);
  Impl::autobegin(*this);
  // Earlier changes are written before the savepoint, so rolling back to it does not undo them.
  Impl::flush(*this);
  // In SQLite a SAVEPOINT outside a transaction opens one itself, and releasing it would commit.
  Impl::ensure_begun(*this);
  const std::string name = "sa_savepoint_" + std::to_string(++savepoint_counter_);
  Impl::run(*this, "SAVEPOINT " + name, {});
  auto tx = std::unique_ptr<Transaction>(new Transaction());
  tx->session_ = this;
  tx->parent_ = stack_.back().get();
  tx->nested_ = true;
  tx->savepoint_ = name;
  stack_.push_back(std::move(tx));
  return *stack_.back();
}

namespace {

void scoped(Session& s, Transaction& tx, const std::function<void(Session&)>& work) {
  try {
    work(s);
  } catch (...) {
    if (tx.is_active()) tx.rollback();
    throw;
  }
  // Outside the try, so an error from commit reaches the caller without a rollback here. If work
  // has already ended tx, commit throws.
  tx.commit();
}

}  // namespace

void Session::begin(const std::function<void(Session&)>& work) { scoped(*this, begin(), work); }
void Session::begin_nested(const std::function<void(Session&)>& work) { scoped(*this, begin_nested(), work); }

}  // namespace core::database::records
