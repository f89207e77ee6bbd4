#pragma once

// Filters and ordering named by text, applied to select statements.
//
// `apply_filters` adds one condition per entry of a filter mapping, in the
// mapping's order. A key is "[Class.]field[__op]": split at the first ".",
// then at the first "__"; the operators are eq (the default), ne, gt, gte,
// lt, lte, like, ilike and in. An entry whose value is the empty text is
// skipped before its key is looked at. "eq" with none is IS NULL, with a list
// or tuple IN; "ne" with none is IS NOT NULL; an empty IN matches no row;
// "ilike" is lower(col) LIKE lower(?), ASCII case only. Values bind through
// the column's type, so they match what was stored.
//
// `apply_order_by` orders by field names ("-name" descending) and by column
// expressions, which are taken as they are.
//
// Refusals are ValidationError with the fixed texts "Unknown model in filter:
// <name>", "Unknown column: <Class>.<field>", "Unknown operator: <op>" and
// "'in' operator requires list/tuple value, got <class 'set'>". A value no
// column holds (a list for "gt") is the record layer's TypeError; a field that
// names a relationship is NotImplementedError. The statement passed in is
// never changed. Pure functions: safe on any thread.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/database/data_services/db_exceptions.hpp"
#include "core/database/records/mapper.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::filters {

// Apply filters to a query statement.
//
// Supports both simple field names (validated against the primary model) and
// qualified field names in the format 'ModelName.field_name' for
// cross-model filtering. `models` are the classes a qualified key may name
// (by default the primary class alone).
records::Select apply_filters(const records::Select& stmt, const records::Mapper& model,
                              const utils::value::Dict& spec,
                              const std::optional<std::vector<const records::Mapper*>>& models = std::nullopt);

// A field name, or a column expression taken unchanged.
using OrderItem = std::variant<std::string, records::Expr>;
records::Select apply_order_by(const records::Select& stmt, const records::Mapper& model,
                               const std::vector<OrderItem>& order);

// Python's printable form of a value's type: "<class 'set'>",
// "<class 'datetime.date'>", "<enum 'Color'>".
std::string type_repr(const utils::value::Value& value);

namespace detail {
enum class EmptyText {
  skip,   // an entry whose value is "" adds nothing
  match,  // it adds the condition = '' (for lookups that must not widen)
};
records::Select apply_filters(const records::Select& stmt, const records::Mapper& model,
                              const utils::value::Dict& spec,
                              const std::optional<std::vector<const records::Mapper*>>& models, EmptyText empty_text);
}  // namespace detail

}  // namespace core::database::data_services::filters
