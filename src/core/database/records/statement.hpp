#pragma once

// Select statements as values.
//
// Every step (`where`, `order_by`, `join`, ...) returns a new statement and
// leaves the one it was called on as it was; statements and expressions are
// immutable and may be shared between threads. Values are always bound
// parameters, converted by the type of the column they are compared with;
// identifiers come from declarations, SQL text only from the layer's own
// constants and the `literal_sql` of declarations (CHECK texts, partial
// index conditions).
//
// Comparisons with none: `==` is IS NULL and `!=` IS NOT NULL; ordering
// comparisons with none bind NULL and so match nothing; an empty IN matches
// nothing; `ilike` is lower(x) LIKE lower(y).
//
// Errors: ArgumentError for a statement that cannot be rendered (a join
// without a relationship path); codec errors of bound values at rendering.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/database/records/types.hpp"

namespace core::database::records {

class Select;

// A table as a statement names it: the table itself or an alias of it.
struct FromTable {
  const Table* table = nullptr;
  std::string alias;  // empty: the table's own name
  const std::string& name() const { return alias.empty() ? table->name() : alias; }
};

// A flat alias of a mapped record: each of its tables under a fresh name,
// joined to each other inside the alias.
class Alias {
 public:
  explicit Alias(const Mapper& mapper);
  const Mapper& mapper() const noexcept { return *mapper_; }
  const std::vector<FromTable>& tables() const noexcept { return tables_; }
  // The alias's column of an attribute (its expression column).
  class Expr column(std::string_view key) const;

 private:
  const Mapper* mapper_;
  std::vector<FromTable> tables_;
};

namespace detail {
struct Node;
struct RenderState;
}  // namespace detail

class Expr {
 public:
  Expr() = default;
  explicit Expr(std::shared_ptr<const detail::Node> node) : node_(std::move(node)) {}
  const std::shared_ptr<const detail::Node>& node() const noexcept { return node_; }
  bool empty() const noexcept { return !node_; }

  Expr label(std::string name) const;
  Expr asc() const;
  Expr desc() const;
  Expr is_null() const;
  Expr is_not_null() const;
  Expr in(std::vector<Datum> values) const;
  Expr like(Datum pattern) const;
  Expr ilike(Datum pattern) const;
  // The label a result column gets: the given label, or the column's key.
  std::string result_label() const;

 private:
  std::shared_ptr<const detail::Node> node_;
};

// The type that reads an expression's result column (nullptr: as stored).
ColumnTypePtr result_type(const Expr& e);

// A mapper's column attribute as an expression (its expression column).
Expr column(const Mapper& mapper, std::string_view key);
// A table column, unaliased.
Expr column(const Table& table, std::string_view name);
// A typed bound value: `literal(true, types::boolean())`.
Expr literal(Datum value, ColumnTypePtr type = nullptr);
Expr operator==(const Expr& a, const Expr& b);
Expr operator!=(const Expr& a, const Expr& b);
Expr operator<(const Expr& a, const Expr& b);
Expr operator<=(const Expr& a, const Expr& b);
Expr operator>(const Expr& a, const Expr& b);
Expr operator>=(const Expr& a, const Expr& b);
// Comparisons with a value bind it through the column's type.
Expr operator==(const Expr& a, const Datum& b);
Expr operator!=(const Expr& a, const Datum& b);
Expr operator<(const Expr& a, const Datum& b);
Expr operator<=(const Expr& a, const Datum& b);
Expr operator>(const Expr& a, const Datum& b);
Expr operator>=(const Expr& a, const Datum& b);
// col IN (values), the values as given (typed or not); empty: matches nothing.
Expr in_(const Expr& column, std::vector<Expr> values);
Expr and_(std::vector<Expr> terms);
Expr or_(std::vector<Expr> terms);
Expr not_(const Expr& e);
// EXISTS (subquery), a boolean.
Expr exists(const Select& subquery);
// count(*), an integer.
Expr count();

// A loader option: load a relationship for every record a statement returns
// by one IN statement per level.
struct EagerLoad {
  const Relationship* relationship;
};
EagerLoad selectinload(const Mapper& mapper, std::string_view key);

class Select {
 public:
  // One item of the select list: records of a mapper (polymorphic for a
  // mapper with kinds), records of an alias, or an expression.
  struct Entity {
    const Mapper* mapper = nullptr;
    std::shared_ptr<const Alias> alias;
  };
  struct Item {
    std::optional<Entity> entity;
    Expr expr;
  };
  struct Join {
    std::vector<FromTable> tables;  // the right side (with its inner joins)
    const Mapper* mapper = nullptr;  // none for a table alone
    Expr on;
    bool outer = false;
  };

  // select(Model)
  static Select records(const Mapper& mapper);
  static Select records(std::shared_ptr<const Alias> alias);
  // select(a, b.label("x"), ...)
  static Select columns(std::vector<Expr> columns);
  // Several items: select(A, B) for joined rows of records.
  static Select items(std::vector<Item> items);

  Select where(const Expr& condition) const;  // ANDed with earlier ones
  Select order_by(std::vector<Expr> clauses) const;  // appended
  Select limit(std::int64_t n) const;
  Select offset(std::int64_t n) const;
  Select options(std::vector<EagerLoad> loads) const;
  Select select_from(const Mapper& mapper) const;
  // Along a relationship of a mapper already in the statement (through its
  // association table first, when it has one).
  Select join(const Mapper& from, std::string_view relationship, bool outer = false) const;
  // To a table that no mapper maps, such as an association table.
  Select join(const Table& table, const Expr& on, bool outer = false) const;
  // To a mapper or an alias on a condition.
  Select join(const Mapper& target, const Expr& on, bool outer = false) const;
  Select join(std::shared_ptr<const Alias> target, const Expr& on, bool outer = false) const;

  const std::vector<Item>& select_items() const noexcept { return items_; }
  const std::vector<EagerLoad>& eager_loads() const noexcept { return eager_; }

  // The SQL text and its parameters.
  struct Compiled {
    std::string sql;
    std::vector<SqlValue> parameters;
  };
  Compiled compile() const;
  // As a subquery inside another statement.
  void render_into(detail::RenderState& state) const;

 private:
  std::vector<Item> items_;
  std::vector<FromTable> from_;  // explicit select_from
  const Mapper* from_mapper_ = nullptr;
  std::vector<Join> joins_;
  std::vector<Expr> where_;
  std::vector<Expr> order_;
  std::optional<std::int64_t> limit_;
  std::optional<std::int64_t> offset_;
  std::vector<EagerLoad> eager_;
};

// The column list of a mapper's records as the layer loads them: the columns
// of each table (polymorphic: every kind's tables too) in order, and the FROM
// text. Used by the session.
struct LoadShape {
  std::vector<FromTable> tables;         // joined in this order
  std::vector<std::pair<FromTable, std::size_t>> columns;  // (table, column index)
  std::string from_sql;  // "a LEFT OUTER JOIN b ON ..." with names of `tables`
};
LoadShape load_shape(const Mapper& mapper, bool polymorphic, const Alias* alias = nullptr);

}  // namespace core::database::records
