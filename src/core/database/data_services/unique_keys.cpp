/*
 * Derives lookup keys and column snapshots from a mapper, so callers can find an existing record
 * from plain field values. Candidate key sets come out in preference order, and inference takes
 * the first one the values cover completely. Snapshots start from the column list and narrow it
 * before reading the record. Nothing here writes to the record or holds state between calls.
 */
#include "core/database/data_services/unique_keys.hpp"

#include <algorithm>

namespace core::database::data_services::unique_keys {

namespace value = utils::value;
namespace rec = records;

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Wraps the name sets as nested list values so that repr can print them in the error message of
// infer_unique_where.
value::Value printed(const std::vector<std::vector<std::string>>& sets) {
  std::vector<value::Value> outer;
  for (const auto& set : sets) {
    std::vector<value::Value> inner(set.begin(), set.end());
    outer.push_back(value::Value::list(std::move(inner)));
  }
  return value::Value::list(std::move(outer));
}

}  // namespace

std::vector<std::vector<std::string>> _unique_sets_for(const rec::Mapper& model) {
  std::vector<std::vector<std::string>> candidates;
  std::vector<std::string> pk;
  for (const rec::ColumnAttribute* a : model.primary_key())
    if (!a->key.empty()) pk.push_back(a->key);
  // A composite primary key stays one set, so it matches only when all its parts are given.
  candidates.push_back(std::move(pk));
  for (const rec::ColumnInfo& c : model.columns())
    if (c.unique && !c.key.empty()) candidates.push_back({c.key});
  for (auto names : model.unique_constraints()) {
    std::erase(names, std::string());
    candidates.push_back(std::move(names));
  }
  std::vector<std::vector<std::string>> kept;
  // Equality is by order: a primary key id that is also a unique column gives [id] once, but [a,
  // b] and [b, a] both stay.
  for (auto& set : candidates)
    if (std::find(kept.begin(), kept.end(), set) == kept.end()) kept.push_back(std::move(set));
  return kept;
}

value::Dict infer_unique_where(const rec::Mapper& model, const value::Dict& values) {
  for (const auto& set : _unique_sets_for(model)) {
    const bool present = std::all_of(set.begin(), set.end(), [&](const std::string& k) { return values.find(k) != nullptr; });
    if (!present) continue;
    value::Dict where;
    // With sets [id] and [owner, label], values {label: x, owner: 1, color: red} give {owner: 1,
    // label: x}; color is left for the caller to handle.
    for (const auto& k : set) where.set(value::Value(k), *values.find(k));
    return where;
  }
  throw db_exceptions::ValidationError("Cannot infer unique key for " + model.class_name() +
                                       "; supply 'where' or ensure values include one of: " +
                                       value::repr(printed(_unique_sets_for(model))));
}

std::vector<std::string> column_names(const rec::Mapper& model) {
  std::vector<std::string> out;
  for (const rec::ColumnInfo& c : model.columns())
    if (!c.key.empty()) out.push_back(c.key);
  return out;
}

value::Dict snapshot_columns(rec::Record& obj, const SnapshotOptions& options) {
  std::vector<std::string> names = column_names(obj.mapper());
  // Both filters only remove names from the column list, so unknown names have no effect, and a
  // name in both include and exclude is left out.
  if (options.include && !options.include->empty())
    std::erase_if(names, [&](const std::string& n) { return !contains(*options.include, n); });
  if (options.exclude && !options.exclude->empty())
    std::erase_if(names, [&](const std::string& n) { return contains(*options.exclude, n); });
  value::Dict out;
  for (const auto& n : names) out.set(value::Value(n), obj.read(n));
  return out;
}

}  // namespace core::database::data_services::unique_keys
