// The unit of work: the flush writes pending records, changed columns and
// deletions in table order, fills foreign keys along relationships, and moves
// in the identity map each record whose primary key it wrote.

#include <algorithm>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/database/records/session_detail.hpp"

namespace core::database::records {

using detail::contains_ptr;
using detail::to_sql;

// Turns the session's collected changes into SQL and then brings the records and the identity map
// in line with the rows. The work lists pending_, touched_ and deleting_ are the shared state:
// cascade extends them with reachable records, and sync may touch more while foreign keys are
// filled in. Tables are walked in sorted order for updates and inserts and in reverse for
// deletions, with sync repeated before each table so that fresh keys reach the rows that refer to
// them. The key moves are checked once the statements have run. Only when nothing has failed do
// identities, statuses and the transaction's lists change.
struct Session::Impl::Flush {
  // A record may map several tables, so the flush asks this for each table in turn and writes the
  // record once for every table it maps.
  static bool maps_table(const Record& r, const Table* t) {
    const auto& ts = r.mapper_->tables();
    return std::find(ts.begin(), ts.end(), t) != ts.end();
  }

  // Copies referenced keys into foreign keys along changed relationships.
  static void sync(Session& s, Record& r) {
    if (!r.changes_) return;
    for (std::size_t slot : r.changes_->relations) {
      const Relationship& rel = *r.mapper_->relationships()[slot];
      const auto& rs = r.relations_[slot];
      if (rel.direction == Direction::MANYTOONE) {
        RecordPtr parent = rs.value();
        for (std::size_t k = 0; k < rel.fk_slots.size(); ++k) {
          Datum v;
          // A parent still waiting for its key has the slot unloaded, and the foreign key is then
          // left as it is for a later pass. With no parent at all, v stays none and the foreign
          // key is cleared.
          if (parent && parent->loaded_[rel.ref_slots[k]]) v = parent->values_[rel.ref_slots[k]];
          if (!parent || !datum_equal(r.values_[rel.fk_slots[k]], v) || !r.loaded_[rel.fk_slots[k]])
            if (!(parent && !parent->loaded_[rel.ref_slots[k]])) assign_raw(s, r, rel.fk_slots[k], v);
        }
      } else if (rel.direction == Direction::ONETOMANY) {
        for (const auto& child : rs.items)
          for (std::size_t k = 0; k < rel.fk_slots.size(); ++k) {
            // The parent's key may not exist before its own insert; the pass before the next table
            // tries again.
            if (!r.loaded_[rel.ref_slots[k]]) continue;
            const Datum& v = r.values_[rel.ref_slots[k]];
            // Children that already hold the key are passed over, so they are not touched and
            // cause no UPDATE.
            if (!child->loaded_[rel.fk_slots[k]] || !datum_equal(child->values_[rel.fk_slots[k]], v))
              assign_raw(s, *child, rel.fk_slots[k], v);
          }
      }
    }
    for (auto& [slot, child] : r.changes_->removed) {
      const Relationship& rel = *r.mapper_->relationships()[slot];
      if (rel.direction != Direction::ONETOMANY) continue;
      // A child removed and then put back is still in the collection and keeps its key.
      if (contains_ptr(r.relations_[slot].items, child.get())) continue;
      // If the child's loaded back reference names a parent, clearing the key here would undo what
      // that side sets.
      if (rel.back && child->relations_[rel.back->slot].loaded && child->relations_[rel.back->slot].value()) continue;
      for (auto fk : rel.fk_slots) assign_raw(s, *child, fk, std::monostate{});
    }
  }

  // A persistent record of this flush whose key attributes changed, and the
  // stored key that the flush wrote for it.
  struct KeyMove {
    RecordPtr record;
    detail::StoredKey to;
  };

  // The key moves of the records this flush updated. A new key that another
  // held record keeps (and does not leave in the same flush) is refused as
  // SQLite refuses a duplicate key, before anything moves.
  static std::vector<KeyMove> key_moves(Session& s) {
    std::vector<KeyMove> moves;
    for (const auto& r : s.touched_) {
      // Pending records are left out because they get their first identity at the end of the
      // flush, and records being deleted leave the map altogether.
      if (r->status_ != RecordStatus::persistent || r->identity_.empty() || contains_ptr(s.deleting_, r.get())) continue;
      const auto& pk = r->mapper_->primary_key();
      if (std::none_of(pk.begin(), pk.end(), [&](const ColumnAttribute* a) { return r->changed(a->slot); })) continue;
      // Until apply_moves runs, identity_ still holds the old key, so the key built from the
      // current values can be compared with it.
      detail::StoredKey to(identity_of(*r));
      if (to == r->identity_) continue;
      moves.push_back(KeyMove{r, std::move(to)});
    }
    for (const KeyMove& m : moves) {
      const Mapper* base = &m.record->mapper_->base();
      const RecordPtr* held = s.identity_map_.find(base, m.to);
      if (!held || held->get() == m.record.get()) continue;
      const Record* other = held->get();
      // If one record goes from key 2 to 3 and another from 1 to 2, the second finds key 2 held by
      // the first; as the first is moving too, this is no clash.
      if (std::any_of(moves.begin(), moves.end(), [&](const KeyMove& o) { return o.record.get() == other; })) continue;
      std::string columns;
      for (const std::string& name : key_column_names(*base)) columns += (columns.empty() ? "" : ", ") + name;
      throw sqlite::SqliteError(SQLITE_CONSTRAINT, "UNIQUE constraint failed: " + columns, SQLITE_CONSTRAINT_PRIMARYKEY);
    }
    return moves;
  }

  // Each moving record leaves its old key before any takes its new one, so
  // that a key passed from one record to another lands where it belongs.
  static void apply_moves(Session& s, Transaction& tx, std::vector<KeyMove>& moves) {
    for (const KeyMove& m : moves) s.identity_map_.erase(&m.record->mapper_->base(), m.record->identity_, m.record.get());
    for (KeyMove& m : moves) {
      // The transaction keeps the old key beside the record; it has to be taken before the next
      // line overwrites identity_.
      tx.moved_.emplace_back(m.record, std::move(m.record->identity_));
      m.record->identity_ = std::move(m.to);
      s.identity_map_.assign(m.record);
    }
  }

  // Builds the key from the record's current values, in the mapper's primary-key order, so a
  // generated key must already be in its slot.
  static std::vector<SqlValue> identity_of(const Record& r) {
    std::vector<SqlValue> key;
    for (const auto* a : r.mapper_->primary_key()) key.push_back(bound(*r.mapper_, a->slot, r.values_[a->slot]));
    return key;
  }

  // The stored key of a table's own primary-key columns.
  static std::vector<SqlValue> table_key(const Record& r, const Table& t) {
    std::vector<SqlValue> out;
    const auto& pk = r.mapper_->primary_key();
    for (auto ci : t.primary_key()) {
      const ColumnRef ref{&t, ci};
      bool found = false;
      for (std::size_t k = 0; k < pk.size(); ++k)
        if (std::find(pk[k]->columns.begin(), pk[k]->columns.end(), ref) != pk[k]->columns.end()) {
          // The stored identity is preferred to the current value, since the row is still under
          // its old key: changing a key from 5 to 9 must give SET id=9 WHERE id=5. A record with
          // no identity yet falls back to its values.
          out.push_back(r.identity_.size() == pk.size() ? r.identity_[k] : bound(*r.mapper_, pk[k]->slot, r.values_[pk[k]->slot]));
          found = true;
        }
      // Skipping the column would leave fewer parameters than where_key has placeholders.
      if (!found) throw ArgumentError("Table '" + t.name() + "' has a key column no attribute of " + r.class_name() + " maps");
    }
    return out;
  }

  // The placeholders follow t.primary_key(), the same order in which table_key gives the values;
  // the two must stay in step.
  static std::string where_key(const Table& t) {
    std::string out;
    for (auto ci : t.primary_key()) {
      if (!out.empty()) out += " AND ";
      out += t.column(ci).name + " = ?";
    }
    return out;
  }

  // One attribute can stand for columns of several tables, so the same slot may answer for each of
  // them. A column that no attribute maps gives nullopt.
  static std::optional<std::size_t> slot_for(const Record& r, const Table& t, std::size_t ci) {
    const ColumnRef ref{&t, ci};
    for (const auto& a : r.mapper_->attributes())
      if (std::find(a.columns.begin(), a.columns.end(), ref) != a.columns.end()) return a.slot;
    return std::nullopt;
  }

  static bool changed(const Record& r, std::size_t slot) { return r.changed(slot); }

  static void update_row(Session& s, Record& r, const Table& t) {
    std::vector<std::size_t> cols;
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      auto slot = slot_for(r, t, ci);
      if (slot && changed(r, *slot)) cols.push_back(ci);
    }
    // Update defaults are applied only when something else in this table changed; they never cause
    // an UPDATE by themselves.
    if (cols.empty()) return;
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      const Column& c = t.column(ci);
      if (!c.update_default || std::find(cols.begin(), cols.end(), ci) != cols.end()) continue;
      auto slot = slot_for(r, t, ci);
      if (!slot) continue;
      // The default is stored in the record as well, so that it agrees with the row. A column
      // changed explicitly was passed over above and keeps its given value.
      r.values_[*slot] = c.update_default();
      r.loaded_[*slot] = true;
      cols.push_back(ci);
    }
    // Defaults were appended after the changed columns; with columns 1 and 4 changed and a default
    // on 2, the list 1, 4, 2 becomes 1, 2, 4.
    std::sort(cols.begin(), cols.end());
    std::string sql = "UPDATE " + t.name() + " SET ";
    std::vector<SqlValue> params;
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const Column& c = t.column(cols[i]);
      if (i) sql += ", ";
      sql += c.name + "=?";
      params.push_back(to_sql(c.type, r.values_[*slot_for(r, t, cols[i])]));
    }
    sql += " WHERE " + where_key(t);
    // The key values come last because the WHERE placeholders follow those of SET.
    for (auto& v : table_key(r, t)) params.push_back(std::move(v));
    const auto n = run(s, sql, params);
    // The key names a single row, so a count of 0 means that the row the record stands for is no
    // longer there under that key.
    if (n != 1)
      throw StaleDataError("UPDATE statement on table '" + t.name() + "' expected to update 1 row(s); " +
                           std::to_string(n) + " were matched.");
  }

  static void insert_row(Session& s, Record& r, const Table& t) {
    std::vector<SqlValue> params;
    params.reserve(t.columns().size());
    std::optional<std::size_t> rowid_slot;
    // The included columns: bits of the first 64, flags of the rest.
    std::uint64_t mask = 0;
    std::vector<bool> more;
    // Column 3 is bit 3 of the mask, while column 70 is flag 6 of the vector.
    auto included = [&](std::size_t ci) { return ci < 64 ? (mask >> ci & 1) != 0 : more[ci - 64]; };
    if (t.columns().size() > 64) more.assign(t.columns().size() - 64, false);
    for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
      const Column& c = t.column(ci);
      auto slot = slot_for(r, t, ci);
      if (!slot) continue;
      if ((!r.loaded_[*slot] || is_none(r.values_[*slot])) && c.insert_default) {
        r.values_[*slot] = c.insert_default();
        r.loaded_[*slot] = true;
      }
      if (!r.loaded_[*slot] || is_none(r.values_[*slot])) {
        // SQLite assigns the value of a lone INTEGER primary key that is left out, so the slot is
        // remembered and filled after the insert.
        if (t.primary_key().size() == 1 && t.primary_key().front() == ci && c.type->ddl() == "INTEGER") rowid_slot = slot;
        continue;
      }
      if (ci < 64) mask |= std::uint64_t{1} << ci;
      else more[ci - 64] = true;
      // Parameters are gathered in ascending column order, the order in which the names are
      // written below.
      params.push_back(c.type->bind(r.values_[*slot]));
    }
    // One text and statement per table and set of columns.
    InsertStatement fallback;
    // The mask identifies a column set only up to 64 columns; a wider table uses a local entry,
    // builds its text each time and passes no statement to keep.
    InsertStatement& insert = t.columns().size() <= 64 ? s.inserts_[{&t, mask}] : fallback;
    std::string& sql = insert.sql;
    if (sql.empty()) {
      std::string names, marks;
      for (std::size_t ci = 0; ci < t.columns().size(); ++ci) {
        if (!included(ci)) continue;
        names += (names.empty() ? "" : ", ") + t.column(ci).name;
        marks += marks.empty() ? "?" : ", ?";
      }
      // SQLite accepts no empty column list, so a row without any values needs DEFAULT VALUES.
      sql = "INSERT INTO " + t.name() + (names.empty() ? std::string(" DEFAULT VALUES") : " (" + names + ") VALUES (" + marks + ")");
    }
    run(s, sql, params, [](const sqlite::Statement&) {}, t.columns().size() <= 64 ? &insert.statement : nullptr);
    if (rowid_slot) {
      // Must be read before another insert on this connection replaces it. Sync then copies it to
      // children, and identity_of builds the record's key from it.
      r.values_[*rowid_slot] = static_cast<std::int64_t>(sqlite3_last_insert_rowid(s.connection().handle()));
      r.loaded_[*rowid_slot] = true;
    }
  }

  // A deleted record's rows in the association tables of its relationships.
  static void delete_links(Session& s, Record& r) {
    for (const Relationship* rel : r.mapper_->relationships()) {
      if (!rel->secondary) continue;
      std::string sql = "DELETE FROM " + rel->secondary->name() + " WHERE ";
      for (std::size_t k = 0; k < rel->synchronize_pairs.size(); ++k)
        sql += (k ? " AND " : "") + rel->synchronize_pairs[k].second.column().name + " = ?";
      run(s, sql, ref_key(r, rel->ref_slots));
    }
  }

  static void delete_row(Session& s, Record& r, const Table& t) {
    run(s, "DELETE FROM " + t.name() + " WHERE " + where_key(t), table_key(r, t));
  }

  static void cascade(Session& s) {
    // A separate work list, because s.add during the walk can extend the session's own lists.
    std::vector<RecordPtr> roots;
    for (auto* list : {&s.pending_, &s.touched_})
      for (auto& r : *list)
        if (!r->mapper_->relationships().empty()) roots.push_back(r);
    // Relationships can form cycles, for instance parent to child and back; visiting each record
    // once ends the walk.
    std::set<const Record*> seen;
    while (!roots.empty()) {
      RecordPtr r = roots.back();
      roots.pop_back();
      if (r->mapper_->relationships().empty()) continue;
      if (!seen.insert(r.get()).second) continue;
      for (const Relationship* rel : r->mapper_->relationships()) {
        if (!rel->declaration.cascade_save_update) continue;
        const auto& slot = r->relations_[rel->slot];
        // A relationship that was not loaded is skipped, so the cascade issues no queries.
        if (!slot.loaded) continue;
        auto visit = [&](const RecordPtr& t) {
          if (!t) return;
          if (t->session_ == nullptr && t->status_ == RecordStatus::transient) s.add(t);
          if (t->session_ == &s && (t->status_ == RecordStatus::pending || t->touched_)) roots.push_back(t);
        };
        if (rel->uselist)
          for (const auto& t : slot.items) visit(t);
        else
          visit(slot.value());
      }
    }
  }
};

void Session::Impl::assign_raw(Session& s, Record& r, std::size_t slot, Datum v) {
  // The old value has to be saved before it is overwritten. A record that has no row yet needs no
  // original.
  if (r.status_ == RecordStatus::persistent || !r.identity_.empty()) r.save_original(slot);
  r.values_[slot] = std::move(v);
  r.loaded_[slot] = true;
  s.touch(r);
}

void Session::Impl::flush(Session& s) {
  check_usable(s);
  if (s.flushing_) return;
  // Runs before the test for empty lists, since it can add records to them.
  Flush::cascade(s);
  if (s.pending_.empty() && s.touched_.empty() && s.deleting_.empty()) return;
  autobegin(s);
  s.flushing_ = true;
  std::vector<Flush::KeyMove> moves;
  try {
    // Loaded children of a deleted parent lose their reference to it.
    for (const auto& d : s.deleting_)
      for (const Relationship* rel : d->mapper_->relationships()) {
        if (rel->direction != Direction::ONETOMANY || !d->relations_[rel->slot].loaded) continue;
        for (const auto& child : d->relations_[rel->slot].items) {
          // A child that is being deleted too needs no UPDATE to clear its reference.
          if (contains_ptr(s.deleting_, child.get())) continue;
          for (auto fk : rel->fk_slots) assign_raw(s, *child, fk, std::monostate{});
        }
      }
    const Metadata& md = s.metadata_for_flush();
    const auto tables = md.sorted_tables();
    std::vector<RecordPtr> pending = s.pending_;
    std::sort(pending.begin(), pending.end(), [](const RecordPtr& a, const RecordPtr& b) { return a->order_ < b->order_; });
    for (const Table* t : tables) {
      // Loops by index because sync can touch further records and lengthen the list, which would
      // invalidate iterators. If a parent's insert yields key 7, the pass before the next table
      // puts 7 into its children's foreign keys.
      for (std::size_t i = 0; i < s.touched_.size(); ++i) Flush::sync(s, *s.touched_[i]);
      for (std::size_t i = 0; i < pending.size(); ++i) Flush::sync(s, *pending[i]);
      for (std::size_t i = 0; i < s.touched_.size(); ++i) {
        Record& r = *s.touched_[i];
        // A pending record can be in the touched list as well; it is inserted below, not updated.
        if (r.status_ != RecordStatus::persistent || contains_ptr(s.deleting_, &r) || !Flush::maps_table(r, t)) continue;
        Flush::update_row(s, r, *t);
      }
      for (const auto& r : pending)
        if (Flush::maps_table(*r, t)) Flush::insert_row(s, *r, *t);
    }
    // Association rows go first, while the rows they refer to still exist.
    for (const auto& d : s.deleting_) Flush::delete_links(s, *d);
    for (auto it = tables.rbegin(); it != tables.rend(); ++it)
      for (auto d = s.deleting_.rbegin(); d != s.deleting_.rend(); ++d)
        if (Flush::maps_table(**d, *it)) Flush::delete_row(s, **d, **it);
    // Stays inside the try, so that a refused key is recorded as a failure while the identity map
    // is still unchanged.
    moves = Flush::key_moves(s);
  } catch (const std::exception& e) {
    s.flushing_ = false;
    s.stack_.back()->failure_ = e.what();
    throw;
  } catch (...) {
    s.flushing_ = false;
    s.stack_.back()->failure_ = "interrupted";
    throw;
  }
  s.flushing_ = false;
  Transaction& tx = *s.stack_.back();
  // Old keys are given up before the pending records join the map, so a new record can take a key
  // that a moved one left.
  Flush::apply_moves(s, tx, moves);
  for (const auto& r : s.pending_) {
    r->status_ = RecordStatus::persistent;
    // Columns left out of the INSERT have unloaded slots, which count as loaded from here on.
    for (std::size_t i = 0; i < r->values_.size(); ++i)
      if (!r->loaded_[i]) r->loaded_[i] = true;
    r->identity_ = detail::StoredKey(Flush::identity_of(*r));
    r->clear_changes();
    s.identity_map_.assign(r);
    tx.new_.push_back(r);
  }
  for (const auto& r : s.touched_) {
    // A record inserted by this flush is already in tx.new_ and must not be listed as dirty too.
    if (r->status_ != RecordStatus::persistent || contains_ptr(s.pending_, r.get())) continue;
    r->clear_changes();
    tx.dirty_.push_back(r);
  }
  for (const auto& d : s.deleting_) {
    d->status_ = RecordStatus::deleted;
    s.identity_map_.erase(&d->mapper_->base(), d->identity_);
    tx.deleted_.push_back(d);
  }
  for (auto* list : {&s.pending_, &s.touched_, &s.deleting_})
    for (const auto& r : *list) {
      r->touched_ = false;
      r->clear_relation_changes();
    }
  s.pending_.clear();
  s.touched_.clear();
  s.deleting_.clear();
}

void Session::flush() { Impl::flush(*this); }

}  // namespace core::database::records
