/*
 * Turns text keys and order names into column expressions and adds them to a copy of the
 * statement. Each filter key is taken apart into class, field and operator; attribute_of then
 * resolves the field and condition builds the comparison, while ordering uses attribute_of alone.
 * The public apply_filters is the detail version with empty texts skipped. The first bad key or
 * name throws, and since the work is done on a copy, the caller's statement stays as it was.
 */
#include "core/database/data_services/filters.hpp"

#include <map>

namespace core::database::data_services::filters {

namespace value = utils::value;
namespace rec = records;
using db_exceptions::ValidationError;

namespace {

// Both filters and ordering resolve names here, so they refuse the same names with the same texts.
// A relationship is told apart from an unknown name only to give it a different error.
rec::Expr attribute_of(const rec::Mapper& target, const std::string& field) {
  if (target.find_attribute(field) != nullptr) return rec::column(target, field);
  if (target.find_relationship(field) != nullptr)
    throw utils::NotImplementedError("Conditions and ordering on the relationship " + target.class_name() + "." +
                                     field + " are not supported");
  throw ValidationError("Unknown column: " + target.class_name() + "." + field);
}

std::vector<rec::Datum> datums_of(const value::Value& sequence) {
  std::vector<rec::Datum> out;
  for (const auto& item : sequence.as_sequence()) out.push_back(rec::from_value(item));
  return out;
}

rec::Expr condition(const rec::Expr& col, const std::string& op, const value::Value& v) {
  if (op == "eq") {
    // None and sequences are handled before the plain comparison because neither can be bound as
    // one value: none becomes IS NULL, and [1, 2] becomes an IN over two values.
    if (v.is_none()) return col.is_null();
    if (v.is_list() || v.is_tuple()) return col.in(datums_of(v));
    return col == rec::from_value(v);
  }
  if (op == "ne") return col != rec::from_value(v);
  if (op == "gt") return col > rec::from_value(v);
  if (op == "gte") return col >= rec::from_value(v);
  if (op == "lt") return col < rec::from_value(v);
  if (op == "lte") return col <= rec::from_value(v);
  if (op == "like") return col.like(rec::from_value(v));
  if (op == "ilike") return col.ilike(rec::from_value(v));
  if (op == "in") {
    // Only a list or tuple is accepted, so a text or a set is refused instead of being taken apart
    // into its items.
    if (v.is_list() || v.is_tuple()) return col.in(datums_of(v));
    throw ValidationError("'in' operator requires list/tuple value, got " + type_repr(v));
  }
  throw ValidationError("Unknown operator: " + op);
}

}  // namespace

// The kinds named here are those that Python prints with a module prefix or in the enum form; the
// rest need only the bare type name.
std::string type_repr(const value::Value& v) {
  switch (v.kind()) {
    case value::Kind::date: return "<class 'datetime.date'>";
    case value::Kind::datetime: return "<class 'datetime.datetime'>";
    case value::Kind::time: return "<class 'datetime.time'>";
    case value::Kind::uuid: return "<class 'uuid.UUID'>";
    case value::Kind::decimal: return "<class 'decimal.Decimal'>";
    case value::Kind::enum_member: return "<enum '" + v.type_name() + "'>";
    default: return "<class '" + v.type_name() + "'>";
  }
}

namespace detail {

rec::Select apply_filters(const rec::Select& stmt, const rec::Mapper& model, const value::Dict& spec,
                          const std::optional<std::vector<const rec::Mapper*>>& models, EmptyText empty_text) {
  std::map<std::string, const rec::Mapper*, std::less<>> model_map;
  if (models) {
    // A given list replaces the default and the primary class is not added to it, so a key such as
    // "Widget.size" needs Widget in the list even when Widget is the primary class. Of two classes
    // with the same name, the later one is used.
    for (const rec::Mapper* m : *models) model_map[m->class_name()] = m;
  } else {
    model_map[model.class_name()] = &model;
  }
  rec::Select out = stmt;
  const value::Value empty("");
  for (const auto& [key_value, v] : spec) {
    const bool is_empty_text = v == empty;
    if (is_empty_text && empty_text == EmptyText::skip) continue;
    if (!key_value.is_text())
      throw utils::TypeError("argument of type '" + key_value.type_name() + "' is not iterable");
    const std::string& key = key_value.as_text();
    const rec::Mapper* target = &model;
    // "Widget.size__gte" gives class Widget, field size and operator gte; "size" alone keeps the
    // primary class and eq.
    std::string field_part = key;
    if (const auto dot = key.find('.'); dot != std::string::npos) {
      const std::string class_name = key.substr(0, dot);
      auto it = model_map.find(class_name);
      if (it == model_map.end()) throw ValidationError("Unknown model in filter: " + class_name);
      target = it->second;
      field_part = key.substr(dot + 1);
    }
    std::string field = field_part;
    std::string op = "eq";
    // The split is at the first "__", so a field whose own name contains "__" cannot be reached:
    // "a__b__gt" is read as field a with operator "b__gt".
    if (const auto sep = field_part.find("__"); sep != std::string::npos) {
      field = field_part.substr(0, sep);
      op = field_part.substr(sep + 2);
    }
    const rec::Expr col = attribute_of(*target, field);
    // Each entry adds its condition to the statement built so far, so a row must meet them all.
    out = out.where(condition(col, op, v));
  }
  return out;
}

}  // namespace detail

rec::Select apply_filters(const rec::Select& stmt, const rec::Mapper& model, const value::Dict& spec,
                          const std::optional<std::vector<const rec::Mapper*>>& models) {
  return detail::apply_filters(stmt, model, spec, models, detail::EmptyText::skip);
}

rec::Select apply_order_by(const rec::Select& stmt, const rec::Mapper& model, const std::vector<OrderItem>& order) {
  std::vector<rec::Expr> clauses;
  for (const auto& item : order) {
    if (const auto* expr = std::get_if<rec::Expr>(&item)) {
      clauses.push_back(*expr);
      continue;
    }
    std::string name = std::get<std::string>(item);
    const bool descending = !name.empty() && name.front() == '-';
    // Only one "-" is removed; "--size" leaves "-size", which is then looked up as a field name.
    if (descending) name.erase(0, 1);
    const rec::Expr col = attribute_of(model, name);
    clauses.push_back(descending ? col.desc() : col.asc());
  }
  // With nothing to order by, the statement goes back as it came, along with any ordering it
  // already has.
  if (clauses.empty()) return stmt;
  return stmt.order_by(std::move(clauses));
}

}  // namespace core::database::data_services::filters
