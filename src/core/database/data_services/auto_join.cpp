/*
 * Plans the joins between record classes first and turns the plan into a statement afterwards. The
 * planning loop keeps three things in step: the classes already joined, those still pending, and
 * the aliases given to classes joined by inheritance. The statement selects its entities in the
 * caller's order, whatever order the joins took, and flatten_row relies on that when it pairs
 * classes with row cells by position.
 */
#include "core/database/data_services/auto_join.hpp"

#include <map>
#include <memory>

namespace core::database::data_services::auto_join {

namespace value = utils::value;
namespace rec = records;

// Parents are searched in the given order and the first match wins, so an earlier joined class
// takes precedence when several could reach the target. Targets are compared by address: a
// relationship to a base class does not match its subclass.
std::pair<const Mapper*, const rec::Relationship*> find_join_relationship(const std::vector<const Mapper*>& parents,
                                                                         const Mapper& target) {
  if (parents.empty()) throw utils::IndexError("list index out of range");
  for (const Mapper* p : parents)
    for (const rec::Relationship* r : p->relationships())
      if (r->target == &target) return {p, r};
  return {parents.front(), nullptr};
}

namespace {

using AliasMap = std::map<const Mapper*, std::shared_ptr<const rec::Alias>>;

rec::Expr column_of(const Mapper& m, const std::string& key, const AliasMap& aliases) {
  if (auto it = aliases.find(&m); it != aliases.end()) return it->second->column(key);
  return rec::column(m, key);
}

// Both directions are tried because either class may be the base. The result is empty when no
// primary-key attribute of the parent has a namesake in the target, so a caller never receives a
// join without a condition.
std::optional<rec::Expr> inheritance_onclause(const Mapper& parent, const Mapper& target, const AliasMap& aliases) {
  if (target.inherits() != &parent && parent.inherits() != &target) return std::nullopt;
  std::vector<rec::Expr> terms;
  for (const rec::ColumnAttribute* a : parent.primary_key()) {
    if (a->key.empty() || target.find_attribute(a->key) == nullptr) continue;
    terms.push_back(column_of(parent, a->key, aliases) == column_of(target, a->key, aliases));
  }
  if (terms.empty()) return std::nullopt;
  return rec::and_(std::move(terms));
}

std::string printed_names(const std::vector<const Mapper*>& models) {
  std::vector<value::Value> names;
  for (const Mapper* m : models) names.emplace_back(m->class_name());
  return value::repr(value::Value::list(std::move(names)));
}

}  // namespace

std::optional<rec::Expr> maybe_inheritance_onclause(const Mapper& parent, const Mapper& target) {
  return inheritance_onclause(parent, target, {});
}

rec::Select build_auto_join_stmt(const std::vector<const Mapper*>& models, bool outer) {
  if (models.empty()) throw utils::IndexError("list index out of range");
  struct Step {
    const Mapper* target;
    const Mapper* from = nullptr;
    std::string relationship;  // empty: an inheritance join on `on`
    rec::Expr on;
  };
  std::vector<Step> steps;
  AliasMap aliases;
  std::vector<const Mapper*> joined{models.front()};
  std::vector<const Mapper*> pending(models.begin() + 1, models.end());
  while (!pending.empty()) {
    bool attached = false;
    // The pass walks a copy because attached classes are erased from `pending` on the way.
    const std::vector<const Mapper*> pass = pending;
    for (const Mapper* target : pass) {
      auto [from, rel] = find_join_relationship(joined, *target);
      if (rel != nullptr) {
        steps.push_back(Step{target, from, rel->key, {}});
      } else {
        std::optional<rec::Expr> on;
        for (const Mapper* parent : joined) {
          // This first call only probes whether a link exists. The alias is registered after that,
          // and the condition is built again so that the target's columns refer to the alias
          // rather than to the plain table.
          if (!inheritance_onclause(*parent, *target, aliases)) continue;
          aliases.emplace(target, std::make_shared<const rec::Alias>(*target));
          on = inheritance_onclause(*parent, *target, aliases);
          break;
        }
        if (!on) continue;
        steps.push_back(Step{target, nullptr, {}, *on});
      }
      // A class joined here can serve as parent for later classes of the same pass. With models A,
      // C, B and relationships A to B and B to C, pass one skips C and attaches B; pass two
      // attaches C through B.
      joined.push_back(target);
      std::erase(pending, target);
      attached = true;
    }
    // Each pass must shrink `pending` or throw, which is what ends the loop.
    if (!attached)
      throw db_exceptions::ValidationError("Cannot auto-join all models; no relationship path found for: " +
                                           printed_names(pending));
  }
  std::vector<rec::Select::Item> items;
  for (const Mapper* m : models) {
    rec::Select::Item item;
    auto it = aliases.find(m);
    item.entity = rec::Select::Entity{m, it == aliases.end() ? nullptr : it->second};
    items.push_back(std::move(item));
  }
  rec::Select stmt = rec::Select::items(std::move(items)).select_from(*models.front());
  for (const Step& s : steps) {
    if (!s.relationship.empty()) stmt = stmt.join(*s.from, s.relationship, outer);
    else stmt = stmt.join(aliases.at(s.target), s.on, outer);
  }
  return stmt;
}

value::Dict flatten_row(const std::vector<const Mapper*>& models, const std::vector<rec::RecordPtr>& row,
                        const std::optional<std::set<std::string>>& allowed_keys) {
  value::Dict out;
  // The shorter of the two lists sets the limit; surplus classes or cells are ignored.
  const std::size_t n = std::min(models.size(), row.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Mapper& m = *models[i];
    for (const rec::ColumnInfo& c : m.columns()) {
      std::string flat = m.class_name() + "." + c.key;
      if (allowed_keys && !allowed_keys->contains(flat)) continue;
      out.set(value::Value(std::move(flat)), row[i] ? row[i]->read(c.key) : value::Value());
    }
  }
  return out;
}

value::Dict flatten_row(const std::vector<const Mapper*>& models, const std::vector<rec::Cell>& row,
                        const std::optional<std::set<std::string>>& allowed_keys) {
  std::vector<rec::RecordPtr> records;
  records.reserve(row.size());
  for (const rec::Cell& c : row) records.push_back(c.record);
  return flatten_row(models, records, allowed_keys);
}

}  // namespace core::database::data_services::auto_join
