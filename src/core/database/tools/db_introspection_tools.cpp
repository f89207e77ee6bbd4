/*
 * Answers questions about a record's neighbours by walking the relationships of its mapper:
 * whether live children exist, which parents it has, and whether a parent has no live children
 * left. The two child queries share helpers that pick the column pairs, join an association table
 * and detect soft deletion, while parents_of() reads through the record itself. When is_orphan()
 * has no matching column or key value to query by, it examines the children the record holds
 * instead.
 */
#include "core/database/tools/db_introspection_tools.hpp"

#include <algorithm>

#include "core/database/records/statement.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/core/database/mixins/soft_delete_mixin.hpp"

namespace core::database::tools::db_introspection_tools {

namespace rec = records;
namespace value = utils::value;
using vxl_shared::core::database::mixins::soft_delete_mixin::SoftDeleteMixin;

namespace {

// Whether the records of a class derive from SoftDeleteMixin.
bool soft_delete_aware(const rec::Mapper& mapper) {
  // dynamic_cast needs an object to inspect, so a record is made for the test and dropped at once.
  const rec::RecordPtr probe = mapper.make_record();
  return dynamic_cast<SoftDeleteMixin*>(probe.get()) != nullptr;
}

// Records are read by this key, whereas table_column() builds SQL from the column's name; the two
// can differ.
std::string column_key(const rec::ColumnRef& ref) {
  const rec::Column& c = ref.column();
  return c.key.empty() ? c.name : c.key;
}

rec::Expr table_column(const rec::ColumnRef& ref) { return rec::column(*ref.table, ref.column().name); }

// The pairs that start from the record's own columns: through an association
// table those with the table's columns (the others start from the target's).
const std::vector<std::pair<rec::ColumnRef, rec::ColumnRef>>& own_pairs(const rec::Relationship& rel) {
  return rel.secondary ? rel.synchronize_pairs : rel.local_remote_pairs;
}

// SELECT ... FROM the target, joined to the association table when the
// relationship goes through one.
rec::Select from_target(rec::Select stmt, const rec::Relationship& rel) {
  stmt = stmt.select_from(*rel.target);
  if (!rel.secondary) return stmt;
  std::vector<rec::Expr> on;
  for (const auto& [theirs, link] : rel.secondary_synchronize_pairs) on.push_back(table_column(theirs) == table_column(link));
  return stmt.join(*rel.secondary, rec::and_(std::move(on)));
}

bool live(rec::Record& r) {
  auto* mixin = dynamic_cast<SoftDeleteMixin*>(&r);
  // A record without the mixin cannot be soft-deleted and counts as live.
  return mixin == nullptr || !mixin->is_deleted();
}

}  // namespace

bool has_live_dependents(rec::Record& obj, rec::Session& session) {
  const rec::Mapper& mapper = obj.mapper();
  for (const rec::Relationship* rel : mapper.relationships()) {
    // A relationship from a class to itself is skipped too, so children of the record's own class
    // do not count as dependents.
    if (!rel->uselist || rel->target == &mapper) continue;
    const rec::Mapper& target = *rel->target;
    std::vector<rec::Expr> terms;
    bool unkeyed = false;
    for (const auto& [local, remote] : own_pairs(*rel)) {
      const std::string key = column_key(local);
      if (key.empty()) continue;
      const rec::Datum& v = obj.get(key);
      // A none key identifies no children, so the whole relationship is passed over without a
      // query.
      if (rec::is_none(v)) unkeyed = true;
      terms.push_back(table_column(remote) == v);
    }
    if (unkeyed) continue;
    if (soft_delete_aware(target)) terms.push_back(SoftDeleteMixin::deleted_at_column(target).is_null());
    rec::Select inner = from_target(rec::Select::columns({rec::literal(std::int64_t{1})}), *rel);
    if (!terms.empty()) inner = inner.where(rec::and_(std::move(terms)));
    const rec::Datum hit = session.scalar_one(rec::Select::columns({rec::exists(inner)}));
    // The answer to EXISTS is accepted as a boolean or as an integer. The first hit ends the
    // search, leaving later relationships unqueried.
    const bool* b = std::get_if<bool>(&hit);
    const std::int64_t* i = std::get_if<std::int64_t>(&hit);
    if ((b && *b) || (i && *i != 0)) return true;
  }
  return false;
}

std::vector<std::pair<rec::RecordPtr, const rec::Relationship*>> parents_of(rec::Record& obj) {
  std::vector<std::pair<rec::RecordPtr, const rec::Relationship*>> out;
  for (const rec::Relationship* rel : obj.mapper().relationships()) {
    if (rel->uselist || rel->direction != rec::Direction::MANYTOONE) continue;
    // An unset parent is left out. A parent reached through two relationships appears twice, once
    // with each.
    if (rec::RecordPtr parent = obj.get_one(rel->key)) out.emplace_back(std::move(parent), rel);
  }
  return out;
}

bool is_orphan(rec::Record& parent, rec::Session& session, std::string_view via_rel_key) {
  const rec::Mapper& mapper = parent.mapper();
  const rec::Relationship* rel = mapper.find_relationship(via_rel_key);
  if (rel == nullptr) throw utils::KeyError(value::repr(value::Value(std::string(via_rel_key))));
  const rec::Mapper& target = *rel->target;
  // Needs a mapper with at least one primary-key column. The pair starting from the first of them
  // supplies the child column to compare.
  const rec::ColumnRef parent_key = mapper.primary_key().front()->expression();
  const rec::ColumnRef* child_key = nullptr;
  for (const auto& [local, remote] : own_pairs(*rel))
    if (local == parent_key) {
      child_key = &remote;
      break;
    }
  auto from_memory = [&] {
    const auto& children = parent.get_many(rel->key);
    // With no children at all, none_of is true and the parent is an orphan.
    return std::none_of(children.begin(), children.end(), [](const rec::RecordPtr& c) { return live(*c); });
  };
  if (child_key == nullptr) return from_memory();
  const std::string key = column_key(parent_key);
  if (key.empty()) return false;
  const rec::Datum& v = parent.get(key);
  if (rec::is_none(v)) return from_memory();
  rec::Select stmt = from_target(rec::Select::columns({rec::count()}), *rel).where(table_column(*child_key) == v);
  if (soft_delete_aware(target)) stmt = stmt.where(SoftDeleteMixin::deleted_at_column(target).is_null());
  const rec::Datum n = session.scalar_one(stmt);
  const std::int64_t* count = std::get_if<std::int64_t>(&n);
  // A result that is not an integer gives false, so this path reports an orphan only on a count of
  // exactly 0.
  return count != nullptr && *count == 0;
}

}  // namespace core::database::tools::db_introspection_tools
