#pragma once

// Internal: the record layer's access to a record's state, shared by the
// mapper and the session. Not for use outside src/core/database/records.

#include <algorithm>

#include "core/database/records/errors.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"

namespace core::database::records {

struct RecordAccess {
  static Record::RelSlot& slot(Record& r, const Relationship& rel) { return r.relations_[rel.slot]; }
  static void ensure_loaded(Record& r, const Relationship& rel) {
    auto& s = r.relations_[rel.slot];
    if (s.loaded) return;
    if (r.status_ == RecordStatus::persistent && r.session_) {
      r.session_->load_relationship(r, rel);
    } else if (!r.identity_.empty() && r.status_ != RecordStatus::pending) {
      throw DetachedInstanceError("Parent instance " + r.instance_str() +
                                  " is not bound to a Session; lazy load operation of attribute '" + rel.key +
                                  "' cannot proceed");
    } else {
      s.loaded = true;
    }
  }
  static void mark(Record& r) {
    if (r.session_) r.session_->touch(r);
    else r.touched_ = true;
  }
  // Sets a single-valued slot (a strong reference; see `demote`).
  static void put_one(Record& r, const Relationship& rel, const RecordPtr& value) {
    auto& s = r.relations_[rel.slot];
    s.loaded = true;
    s.weak.reset();
    s.strong = value;
  }
  // A record leaving its session keeps its parents weakly where their loaded
  // collections hold it, so that no parent and child keep each other alive,
  // and lets its collections through association tables go: their members
  // may hold it in theirs.
  static void demote(Record& r) {
    for (const Relationship* rel : r.mapper_->relationships()) {
      if (rel->secondary) {
        auto& s = r.relations_[rel->slot];
        s.items.clear();
        s.strong.reset();
        s.weak.reset();
        s.loaded = false;
        continue;
      }
      if (rel->uselist || !rel->back || !rel->back->uselist) continue;
      auto& s = r.relations_[rel->slot];
      if (!s.strong) continue;
      const auto& bs = s.strong->relations_[rel->back->slot];
      if (bs.loaded && std::any_of(bs.items.begin(), bs.items.end(), [&](const RecordPtr& p) { return p.get() == &r; })) {
        s.weak = s.strong;
        s.strong.reset();
      }
    }
  }
  static void erase_item(Record& owner, const Relationship& rel, const Record& item) {
    auto& items = owner.relations_[rel.slot].items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const RecordPtr& p) { return p.get() == &item; }), items.end());
  }
};

}  // namespace core::database::records
