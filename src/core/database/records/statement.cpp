/*
 * Builds SQL expressions and SELECT statements as values, then renders them to text with a ? for
 * each bound value and a parameter list in the same order. An Expr wraps a shared, constant Node
 * tree, and the Select builder methods return changed copies, so partial queries can be reused.
 * Select::compile starts render_into, which works out the FROM tables first and then writes the
 * clauses through render; render calls back into render_into for EXISTS. The names of enclosing
 * tables travel down in RenderState, which lets a subquery refer to outer rows. load_shape decides
 * which tables and columns a mapped record needs across its inheritance chain.
 */
#include "core/database/records/statement.hpp"

#include <algorithm>
#include <atomic>

#include "core/database/records/errors.hpp"
#include "core/database/sqlite.hpp"

namespace core::database::records {

namespace detail {

enum class NodeKind { column, literal, binary, postfix, in_list, label, conjunction, negation, exists, sort, count, raw_function };

// One constant node for all kinds; the kind decides which fields count. Columns use table,
// column_index and key, literals use value and type, exists uses subquery, and the rest work on
// args. For in_list, args[0] is the tested operand and the values follow it. Because nodes are
// never changed once made, expressions can share subtrees.
struct Node {
  NodeKind kind = NodeKind::literal;
  FromTable table;
  std::size_t column_index = 0;
  std::string key;
  Datum value;
  ColumnTypePtr type;  // literal: the type that binds it; others: the result type
  std::string op;
  std::vector<std::shared_ptr<const Node>> args;
  std::shared_ptr<const Select> subquery;
};

// params must gain one entry for each ? added to sql, in the same order. A table named in
// correlated is left out of a subquery's FROM when only a column mentions it, so the column refers
// to the outer row.
struct RenderState {
  std::string sql;
  std::vector<SqlValue> params;
  std::vector<std::string> correlated;  // names of enclosing tables
};

}  // namespace detail

using detail::Node;
using detail::NodeKind;
using NodePtr = std::shared_ptr<const Node>;

namespace {

// Fallback for literals that carry no column type. Booleans become 0 or 1, a UUID becomes a blob
// of its 16 raw bytes, and a date is formatted as a date and time and cut to its first ten
// characters, the length of 2024-05-01.
SqlValue plain_bind(const Datum& v) {
  struct V {
    SqlValue operator()(std::monostate) const { return std::monostate{}; }
    SqlValue operator()(bool b) const { return std::int64_t{b ? 1 : 0}; }
    SqlValue operator()(std::int64_t i) const { return i; }
    SqlValue operator()(double f) const { return f; }
    SqlValue operator()(const std::string& s) const { return s; }
    SqlValue operator()(const Bytes& b) const { return Blob{b.data}; }
    SqlValue operator()(const utils::uuid::Uuid& u) const {
      return Blob{std::string(reinterpret_cast<const char*>(u.bytes.data()), 16)};
    }
    SqlValue operator()(const utils::datetime::DateTime& t) const { return datetime_text(t); }
    SqlValue operator()(const utils::datetime::Date& d) const {
      return datetime_text(utils::datetime::DateTime{d, {}}).substr(0, 10);
    }
  };
  return std::visit(V{}, v);
}

Expr make(Node n) { return Expr(std::make_shared<const Node>(std::move(n))); }

// Labels and sort terms take the type of what they wrap, and a column asks its table. The result
// may be null, for an empty expression or an untyped literal, and callers must allow for that.
ColumnTypePtr type_of(const NodePtr& n) {
  if (!n) return nullptr;
  switch (n->kind) {
    case NodeKind::column: return n->table.table->column(n->column_index).type;
    case NodeKind::label:
    case NodeKind::sort: return type_of(n->args.front());
    default: return n->type;
  }
}

// The value takes its type from the expression it is compared with, so it is bound in the form
// that column's type uses. If that type is null, render_literal falls back to plain_bind.
Expr literal_for(const Expr& column, const Datum& value) {
  Node n;
  n.kind = NodeKind::literal;
  n.value = value;
  n.type = type_of(column.node());
  return make(std::move(n));
}

Expr binary(const Expr& a, std::string op, const Expr& b) {
  Node n;
  n.kind = NodeKind::binary;
  n.op = std::move(op);
  n.args = {a.node(), b.node()};
  n.type = types::boolean();
  return make(std::move(n));
}

Expr postfix(const Expr& a, std::string op) {
  Node n;
  n.kind = NodeKind::postfix;
  n.op = std::move(op);
  n.args = {a.node()};
  n.type = types::boolean();
  return make(std::move(n));
}

// A column under its table's name (or alias), each quoted where it needs it.
std::string qualified(const FromTable& t, const std::string& column) {
  return sqlite::identifier(t.name()) + "." + sqlite::identifier(column);
}

void render(const NodePtr& n, detail::RenderState& st, bool in_select_list = false);

void render_literal(const Node& n, detail::RenderState& st) {
  st.sql += '?';
  // A null value bypasses the type's bind, so column types are not asked to convert it here.
  if (is_none(n.value)) st.params.emplace_back();
  else st.params.push_back(n.type ? n.type->bind(n.value) : plain_bind(n.value));
}

// in_select_list is not passed on to child nodes, so only a label at the top of a select item
// writes its AS; a label used in WHERE or ORDER BY renders as the bare expression.
void render(const NodePtr& n, detail::RenderState& st, bool in_select_list) {
  switch (n->kind) {
    case NodeKind::column:
      st.sql += qualified(n->table, n->table.table->column(n->column_index).name);
      break;
    case NodeKind::literal: render_literal(*n, st); break;
    case NodeKind::binary:
      // SQLite has no ILIKE operator, so both sides are lowered and compared with LIKE.
      if (n->op == "ILIKE") {
        st.sql += "lower(";
        render(n->args[0], st);
        st.sql += ") LIKE lower(";
        render(n->args[1], st);
        st.sql += ")";
      } else {
        render(n->args[0], st);
        st.sql += " " + n->op + " ";
        render(n->args[1], st);
      }
      break;
    case NodeKind::postfix:
      render(n->args[0], st);
      st.sql += " " + n->op;
      break;
    case NodeKind::in_list:
      // With only the operand present the list is empty, and the test becomes a constant false.
      // The operand is not rendered either, so it adds no parameters.
      if (n->args.size() == 1) {
        st.sql += "1 != 1";
        break;
      }
      render(n->args[0], st);
      st.sql += " IN (";
      for (std::size_t i = 1; i < n->args.size(); ++i) {
        if (i > 1) st.sql += ", ";
        render(n->args[i], st);
      }
      st.sql += ")";
      break;
    case NodeKind::label:
      render(n->args[0], st);
      if (in_select_list) st.sql += " AS " + sqlite::identifier(n->key);
      break;
    case NodeKind::conjunction:
      // No terms gives the neutral value: true for AND, false for OR.
      if (n->args.empty()) {
        st.sql += n->op == "AND" ? "1 = 1" : "1 != 1";
        break;
      }
      // The parentheses keep an OR intact when it is joined to other conditions by AND, as
      // render_into does with where_.
      st.sql += "(";
      for (std::size_t i = 0; i < n->args.size(); ++i) {
        if (i) st.sql += " " + n->op + " ";
        render(n->args[i], st);
      }
      st.sql += ")";
      break;
    case NodeKind::negation:
      st.sql += "NOT (";
      render(n->args[0], st);
      st.sql += ")";
      break;
    case NodeKind::exists: {
      st.sql += "EXISTS (";
      // Rendering into the same state puts the subquery's parameters at their place in the text
      // and hands it the correlated names.
      n->subquery->render_into(st);
      st.sql += ")";
      break;
    }
    case NodeKind::sort:
      render(n->args[0], st);
      st.sql += " " + n->op;
      break;
    case NodeKind::count: st.sql += "count(*)"; break;
    case NodeKind::raw_function:
      st.sql += n->op + "(";
      for (std::size_t i = 0; i < n->args.size(); ++i) {
        if (i) st.sql += ", ";
        render(n->args[i], st);
      }
      st.sql += ")";
      break;
  }
}

// Adds to out, so one list can be filled from several expressions. Duplicates are judged by
// name(), which lets the same table appear once under each alias.
void collect_tables(const NodePtr& n, std::vector<FromTable>& out) {
  if (!n) return;
  if (n->kind == NodeKind::column) {
    if (std::none_of(out.begin(), out.end(), [&](const FromTable& f) { return f.name() == n->table.name(); }))
      out.push_back(n->table);
    return;
  }
  // A subquery builds its own FROM, so its tables must not leak into the outer one.
  if (n->kind == NodeKind::exists) return;
  for (const auto& a : n->args) collect_tables(a, out);
}

std::string table_sql(const FromTable& t) {
  const std::string table = sqlite::identifier(t.table->name());
  return t.alias.empty() ? table : table + " AS " + sqlite::identifier(t.alias);
}

// The pairs supply only column names; the table names come from the two FromTable arguments, which
// is how aliases get in. The first column of each pair belongs to left_of_first. One pair of id
// columns for child and parent gives child.id = parent.id, and further pairs are added with AND.
std::string pairs_sql(const std::vector<std::pair<ColumnRef, ColumnRef>>& pairs, const FromTable& left_of_first,
                      const FromTable& right_of_second) {
  std::string out;
  for (const auto& [a, b] : pairs) {
    if (!out.empty()) out += " AND ";
    out += qualified(left_of_first, a.column().name) + " = " + qualified(right_of_second, b.column().name);
  }
  return out;
}

}  // namespace

// --------------------------------------------------------------------- Expr

Expr Expr::label(std::string name) const {
  Node n;
  n.kind = NodeKind::label;
  n.key = std::move(name);
  n.args = {node_};
  return make(std::move(n));
}
Expr Expr::asc() const {
  Node n;
  n.kind = NodeKind::sort;
  n.op = "ASC";
  n.args = {node_};
  return make(std::move(n));
}
Expr Expr::desc() const {
  Node n;
  n.kind = NodeKind::sort;
  n.op = "DESC";
  n.args = {node_};
  return make(std::move(n));
}
Expr Expr::is_null() const { return postfix(*this, "IS NULL"); }
Expr Expr::is_not_null() const { return postfix(*this, "IS NOT NULL"); }
// Each value is bound with this expression's type. An empty vector is allowed and matches no row.
Expr Expr::in(std::vector<Datum> values) const {
  Node n;
  n.kind = NodeKind::in_list;
  n.type = types::boolean();
  n.args.push_back(node_);
  for (const auto& v : values) n.args.push_back(literal_for(*this, v).node());
  return make(std::move(n));
}
Expr Expr::like(Datum pattern) const { return binary(*this, "LIKE", literal_for(*this, pattern)); }
Expr Expr::ilike(Datum pattern) const { return binary(*this, "ILIKE", literal_for(*this, pattern)); }

// A column answers with its key, which may differ from its name in the database. Unlabelled
// expressions other than columns and count share the name anon_1, so label them where the name
// matters.
std::string Expr::result_label() const {
  if (!node_) return {};
  if (node_->kind == NodeKind::label) return node_->key;
  if (node_->kind == NodeKind::column) return node_->key;
  if (node_->kind == NodeKind::count) return "count";
  if (node_->kind == NodeKind::exists) return "anon_1";
  return "anon_1";
}

ColumnTypePtr result_type(const Expr& e) { return type_of(e.node()); }

// The key is looked up among the mapper's attributes, not among column names, and the node refers
// to the plain table. For an aliased table use Alias::column.
Expr column(const Mapper& mapper, std::string_view key) {
  const auto& a = mapper.attribute(key);
  Node n;
  n.kind = NodeKind::column;
  n.table = FromTable{a.expression().table, {}};
  n.column_index = a.expression().index;
  n.key = a.key;
  return make(std::move(n));
}

Expr column(const Table& table, std::string_view name) {
  Node n;
  n.kind = NodeKind::column;
  n.table = FromTable{&table, {}};
  n.column_index = table.column_index(name);
  n.key = table.column(n.column_index).key;
  return make(std::move(n));
}

// With a null type the value is bound by plain_bind, according to what it holds.
Expr literal(Datum value, ColumnTypePtr type) {
  Node n;
  n.kind = NodeKind::literal;
  n.value = std::move(value);
  n.type = std::move(type);
  return make(std::move(n));
}

Expr operator==(const Expr& a, const Expr& b) { return binary(a, "=", b); }
Expr operator!=(const Expr& a, const Expr& b) { return binary(a, "!=", b); }
Expr operator<(const Expr& a, const Expr& b) { return binary(a, "<", b); }
Expr operator<=(const Expr& a, const Expr& b) { return binary(a, "<=", b); }
Expr operator>(const Expr& a, const Expr& b) { return binary(a, ">", b); }
Expr operator>=(const Expr& a, const Expr& b) { return binary(a, ">=", b); }
// In SQL, = NULL is not true for any row, so a null value turns into IS NULL here and IS NOT NULL
// below. The ordering operators make no such switch and bind the null as it is.
Expr operator==(const Expr& a, const Datum& b) { return is_none(b) ? a.is_null() : binary(a, "=", literal_for(a, b)); }
Expr operator!=(const Expr& a, const Datum& b) { return is_none(b) ? a.is_not_null() : binary(a, "!=", literal_for(a, b)); }
Expr operator<(const Expr& a, const Datum& b) { return binary(a, "<", literal_for(a, b)); }
Expr operator<=(const Expr& a, const Datum& b) { return binary(a, "<=", literal_for(a, b)); }
Expr operator>(const Expr& a, const Datum& b) { return binary(a, ">", literal_for(a, b)); }
Expr operator>=(const Expr& a, const Datum& b) { return binary(a, ">=", literal_for(a, b)); }

// Unlike Expr::in, the values are expressions and keep their own types; they may be columns as
// well as literals.
Expr in_(const Expr& col, std::vector<Expr> values) {
  Node n;
  n.kind = NodeKind::in_list;
  n.type = types::boolean();
  n.args.push_back(col.node());
  for (auto& v : values) n.args.push_back(v.node());
  return make(std::move(n));
}

Expr and_(std::vector<Expr> terms) {
  Node n;
  n.kind = NodeKind::conjunction;
  n.op = "AND";
  n.type = types::boolean();
  for (auto& t : terms) n.args.push_back(t.node());
  return make(std::move(n));
}
Expr or_(std::vector<Expr> terms) {
  Node n;
  n.kind = NodeKind::conjunction;
  n.op = "OR";
  n.type = types::boolean();
  for (auto& t : terms) n.args.push_back(t.node());
  return make(std::move(n));
}
Expr not_(const Expr& e) {
  Node n;
  n.kind = NodeKind::negation;
  n.type = types::boolean();
  n.args = {e.node()};
  return make(std::move(n));
}
Expr exists(const Select& subquery) {
  Node n;
  n.kind = NodeKind::exists;
  n.type = types::boolean();
  // The subquery is copied, so the expression does not depend on the lifetime of the caller's
  // Select.
  n.subquery = std::make_shared<const Select>(subquery);
  return make(std::move(n));
}
Expr count() {
  Node n;
  n.kind = NodeKind::count;
  n.type = types::integer();
  return make(std::move(n));
}

EagerLoad selectinload(const Mapper& mapper, std::string_view key) {
  const Relationship* r = mapper.find_relationship(key);
  // The EagerLoad keeps a bare pointer to the relationship, so an unknown key is refused here,
  // before a null could be stored.
  if (!r) throw ArgumentError("Mapper " + mapper.class_name() + " has no relationship '" + std::string(key) + "'");
  return EagerLoad{r};
}

// -------------------------------------------------------------------- Alias

Alias::Alias(const Mapper& mapper) : mapper_(&mapper) {
  // One counter serves all aliases, and being atomic it can be used from several threads. The
  // tables of one alias share a number: if the third alias covers person and employee, they become
  // person_3 and employee_3.
  static std::atomic<unsigned> counter{0};
  const unsigned n = ++counter;
  for (const Table* t : mapper.tables()) tables_.push_back(FromTable{t, t->name() + "_" + std::to_string(n)});
}

Expr Alias::column(std::string_view key) const {
  const auto& a = mapper_->attribute(key);
  // An attribute may map to columns in more than one table of the chain. The first of them whose
  // table belongs to this alias is used, and the node takes over the aliased table so that it
  // renders under that name.
  for (const auto& ref : a.columns)
    for (const auto& t : tables_)
      if (t.table == ref.table) {
        Node n;
        n.kind = NodeKind::column;
        n.table = t;
        n.column_index = ref.index;
        n.key = a.key;
        return make(std::move(n));
      }
  throw ArgumentError("Alias of " + mapper_->class_name() + " has no column for '" + std::string(key) + "'");
}

// ---------------------------------------------------------------- LoadShape

LoadShape load_shape(const Mapper& mapper, bool polymorphic, const Alias* alias) {
  // Lists the tables from the root of the inheritance chain down to mapper, followed by its
  // descendants when polymorphic. For Person, Employee and Manager, loading Employee
  // polymorphically gives person JOIN employee LEFT OUTER JOIN manager, each with its ON clause.
  LoadShape shape;
  std::vector<const Mapper*> owners;  // the mapper whose local table each table is
  std::vector<const Mapper*> chain;
  for (const Mapper* m = &mapper; m; m = m->inherits()) chain.insert(chain.begin(), m);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    // Indexing the alias with i relies on mapper.tables() listing the chain from the root down,
    // since the Alias was filled in that order.
    shape.tables.push_back(alias ? alias->tables()[i] : FromTable{&chain[i]->local_table(), {}});
    owners.push_back(chain[i]);
  }
  // Tables before this index are needed for every row and are inner joined. Those after it belong
  // to descendants and are outer joined, or rows without a descendant part would drop out.
  const std::size_t inner = shape.tables.size();
  // An alias covers just the tables of its own mapper, so an aliased shape leaves descendants out.
  if (polymorphic && !alias)
    for (const Mapper* d : mapper.descendants()) {
      shape.tables.push_back(FromTable{&d->local_table(), {}});
      owners.push_back(d);
    }
  shape.from_sql = table_sql(shape.tables.front());
  for (std::size_t i = 1; i < shape.tables.size(); ++i) {
    const Mapper* owner = owners[i];
    // The table the owner's rows join: its parent's local table in this shape.
    const Table* parent_table = &owner->inherits()->local_table();
    const FromTable* parent = nullptr;
    // Only tables already placed can be joined to, so a parent has to come before its children.
    // The pointer into shape.tables stays valid because the vector no longer grows.
    for (std::size_t j = 0; j < i; ++j)
      if (shape.tables[j].table == parent_table) parent = &shape.tables[j];
    if (!parent) throw ArgumentError("No parent table for " + owner->class_name());
    shape.from_sql += (i < inner ? " JOIN " : " LEFT OUTER JOIN ") + table_sql(shape.tables[i]) + " ON " +
                      pairs_sql(owner->inherit_pairs(), shape.tables[i], *parent);
  }
  // Columns follow the table order, then the order inside each table. render_into writes the
  // select list from this sequence, so changing it changes the position of the result columns.
  for (const auto& t : shape.tables)
    for (std::size_t c = 0; c < t.table->columns().size(); ++c) shape.columns.emplace_back(t, c);
  return shape;
}

// ------------------------------------------------------------------- Select

Select Select::records(const Mapper& mapper) {
  Select s;
  s.items_.push_back(Item{Entity{&mapper, nullptr}, {}});
  return s;
}

Select Select::records(std::shared_ptr<const Alias> alias) {
  Select s;
  // Fetched before the alias is moved into the entity on the next line.
  const Mapper* m = &alias->mapper();
  s.items_.push_back(Item{Entity{m, std::move(alias)}, {}});
  return s;
}

Select Select::columns(std::vector<Expr> columns) {
  Select s;
  for (auto& c : columns) s.items_.push_back(Item{std::nullopt, std::move(c)});
  return s;
}

Select Select::items(std::vector<Item> items) {
  Select s;
  s.items_ = std::move(items);
  return s;
}

// Works on a copy, like the other builder methods, and leaves the original query as it was.
// Repeated calls add up and are joined with AND, while limit and offset replace the earlier value.
Select Select::where(const Expr& condition) const {
  Select s = *this;
  s.where_.push_back(condition);
  return s;
}
Select Select::order_by(std::vector<Expr> clauses) const {
  Select s = *this;
  for (auto& c : clauses) s.order_.push_back(std::move(c));
  return s;
}
Select Select::limit(std::int64_t n) const {
  Select s = *this;
  s.limit_ = n;
  return s;
}
Select Select::offset(std::int64_t n) const {
  Select s = *this;
  s.offset_ = n;
  return s;
}
Select Select::options(std::vector<EagerLoad> loads) const {
  Select s = *this;
  for (auto& l : loads) s.eager_.push_back(l);
  return s;
}
Select Select::select_from(const Mapper& mapper) const {
  // Only the mapper's address is kept, so the mapper must outlive the query.
  Select s = *this;
  s.from_mapper_ = &mapper;
  return s;
}

Select Select::join(const Mapper& from, std::string_view key, bool outer) const {
  const Relationship* rel = from.find_relationship(key);
  if (!rel) throw ArgumentError("Mapper " + from.class_name() + " has no relationship '" + std::string(key) + "'");
  const Mapper& target = *rel->target;
  // Descendant tables are joined in as well, so that the target's subclasses can be loaded from
  // the join.
  LoadShape shape = load_shape(target, !target.descendants().empty());
  auto on = [](const std::vector<std::pair<ColumnRef, ColumnRef>>& pairs) {
    std::vector<Expr> terms;
    for (const auto& [l, r] : pairs) terms.push_back(column(*l.table, l.column().name) == column(*r.table, r.column().name));
    // A single pair stays a plain comparison; several are wrapped in an AND. The columns refer to
    // unaliased tables, so this form of join cannot reach an alias.
    return terms.size() == 1 ? terms.front() : and_(terms);
  };
  Select s = *this;
  if (rel->secondary) {
    // Through the association table, then on to the target.
    s.joins_.push_back(Join{{FromTable{rel->secondary, {}}}, nullptr, on(rel->synchronize_pairs), outer});
    // Must follow the association join, because its ON clause names columns of that table. outer
    // applies to both steps, or the second would drop the rows the first had kept.
    s.joins_.push_back(Join{shape.tables, &target, on(rel->secondary_synchronize_pairs), outer});
    return s;
  }
  s.joins_.push_back(Join{shape.tables, &target, on(rel->local_remote_pairs), outer});
  return s;
}

Select Select::join(const Table& table, const Expr& on, bool outer) const {
  Select s = *this;
  s.joins_.push_back(Join{{FromTable{&table, {}}}, nullptr, on, outer});
  return s;
}

Select Select::join(const Mapper& target, const Expr& on, bool outer) const {
  LoadShape shape = load_shape(target, !target.descendants().empty());
  Select s = *this;
  s.joins_.push_back(Join{shape.tables, &target, on, outer});
  return s;
}

Select Select::join(std::shared_ptr<const Alias> target, const Expr& on, bool outer) const {
  Select s = *this;
  // Takes the alias's tables as they stand, without descendants, unlike the joins by mapper.
  s.joins_.push_back(Join{target->tables(), &target->mapper(), on, outer});
  return s;
}

// Works in two passes: the first settles the FROM text and the set of covered table names, the
// second writes the statement. The split is needed because a subquery in the select list comes
// before FROM in the text, yet must already know which tables the outer query provides.
void Select::render_into(detail::RenderState& st) const {
  // The select list.
  std::vector<std::string> covered;  // table names already in FROM
  std::string from;
  auto add_shape_from = [&](const LoadShape& shape) {
    for (const auto& t : shape.tables) covered.push_back(t.name());
    if (!from.empty()) from += ", ";
    from += shape.from_sql;
  };
  // Names that the joins will bring in. An entity with a table among them reads its columns from
  // the join, so selecting A and B with a join to B yields FROM a JOIN b and does not list b
  // twice.
  std::vector<std::string> joined;
  for (const auto& j : joins_)
    for (const auto& t : j.tables) joined.push_back(t.name());
  std::string list;
  for (const auto& item : items_) {
    if (!list.empty()) list += ", ";
    if (item.entity) {
      const Mapper& m = *item.entity->mapper;
      LoadShape shape = load_shape(m, !item.entity->alias && !m.descendants().empty(), item.entity->alias.get());
      std::string cols;
      for (const auto& [t, c] : shape.columns) {
        if (!cols.empty()) cols += ", ";
        cols += qualified(t, t.table->column(c).name);
      }
      list += cols;
      bool present = true;
      for (const auto& t : shape.tables)
        if (std::find(covered.begin(), covered.end(), t.name()) == covered.end()) present = false;
      for (const auto& t : shape.tables)
        if (std::find(joined.begin(), joined.end(), t.name()) != joined.end()) present = true;
      if (!present) add_shape_from(shape);
    }
  }
  // Placed before the tables found through columns, so that a selected column of this mapper finds
  // its table covered and does not list it again.
  if (from_mapper_) {
    LoadShape shape = load_shape(*from_mapper_, false);
    bool present = true;
    for (const auto& t : shape.tables)
      if (std::find(covered.begin(), covered.end(), t.name()) == covered.end()) present = false;
    if (!present) add_shape_from(shape);
  }
  // Tables named only by columns (select list, then conditions).
  std::vector<FromTable> implicit;
  for (const auto& item : items_)
    if (!item.entity) collect_tables(item.expr.node(), implicit);
  for (const auto& w : where_) collect_tables(w.node(), implicit);
  // Joined tables count as covered from here on, so a WHERE on one of them does not also add it to
  // FROM.
  for (const auto& j : joins_)
    for (const auto& t : j.tables) covered.push_back(t.name());
  for (const auto& t : implicit) {
    if (std::find(covered.begin(), covered.end(), t.name()) != covered.end()) continue;
    // A table of an enclosing query is not repeated here. In EXISTS (SELECT pet.id FROM pet WHERE
    // pet.owner_id = person.id) inside a query on person, only pet is listed, and person.id means
    // the outer row.
    if (std::find(st.correlated.begin(), st.correlated.end(), t.name()) != st.correlated.end()) continue;
    covered.push_back(t.name());
    if (!from.empty()) from += ", ";
    from += table_sql(t);
  }

  // Now the text, with parameters in text order.
  std::vector<std::string> outer_names = st.correlated;
  // Subqueries see the tables of this query and of those around it, so correlation works at any
  // depth.
  for (const auto& c : covered) outer_names.push_back(c);
  // Uses a fresh state because the expression needs outer_names as its correlated list, not the
  // one this query received. Text and parameters are then appended together, which keeps the order
  // of values equal to that of the ? marks.
  auto sub = [&](const Expr& e, bool in_list) {
    detail::RenderState inner;
    inner.correlated = outer_names;
    render(e.node(), inner, in_list);
    st.sql += inner.sql;
    for (auto& p : inner.params) st.params.push_back(std::move(p));
  };
  st.sql += "SELECT ";
  bool first = true;
  for (const auto& item : items_) {
    if (!first) st.sql += ", ";
    first = false;
    if (item.entity) {
      const Mapper& m = *item.entity->mapper;
      // Built by the same rule as in the first pass, so the columns named here belong to the
      // tables that pass accounted for.
      LoadShape shape = load_shape(m, !item.entity->alias && !m.descendants().empty(), item.entity->alias.get());
      std::string cols;
      for (const auto& [t, c] : shape.columns) {
        if (!cols.empty()) cols += ", ";
        cols += qualified(t, t.table->column(c).name);
      }
      st.sql += cols;
    } else {
      sub(item.expr, true);
    }
  }
  // A query that needs no table, such as one selecting only a literal, has no FROM at all.
  if (!from.empty()) st.sql += " FROM " + from;
  for (const auto& j : joins_) {
    st.sql += j.outer ? " LEFT OUTER JOIN " : " JOIN ";
    // Joins made without a mapper have exactly one table and end here, so the other branch can
    // rely on j.mapper being set.
    if (j.tables.size() == 1) {
      st.sql += table_sql(j.tables.front());
    } else {
      // The right side with its own inheritance joins.
      LoadShape shape;
      std::string inner = table_sql(j.tables.front());
      for (std::size_t i = 1; i < j.tables.size(); ++i) {
        const Mapper* owner = nullptr;
        // Finds the mapper whose local table this is, first among the target and its ancestors,
        // then among its descendants.
        for (const Mapper* m = j.mapper; m; m = m->inherits())
          if (&m->local_table() == j.tables[i].table) owner = m;
        if (!owner)
          for (const Mapper* d : j.mapper->descendants())
            if (&d->local_table() == j.tables[i].table) owner = d;
        const Table* parent_table = &owner->inherits()->local_table();
        const FromTable* parent = nullptr;
        for (std::size_t k = 0; k < i; ++k)
          if (j.tables[k].table == parent_table) parent = &j.tables[k];
        // True when the table belongs to a descendant of the target; it is outer joined so that
        // rows of the target itself remain.
        const bool kind_of_target = !j.mapper->isa(*owner);
        inner += (kind_of_target ? " LEFT OUTER JOIN " : " JOIN ") + table_sql(j.tables[i]) + " ON " +
                 pairs_sql(owner->inherit_pairs(), j.tables[i], *parent);
      }
      // The parentheses make an outer join apply to the target as a whole: a row without a match
      // gets nulls for all its tables, where an inner join left outside would remove that row.
      st.sql += "(" + inner + ")";
    }
    st.sql += " ON ";
    sub(j.on, false);
  }
  if (!where_.empty()) {
    st.sql += " WHERE ";
    for (std::size_t i = 0; i < where_.size(); ++i) {
      if (i) st.sql += " AND ";
      sub(where_[i], false);
    }
  }
  if (!order_.empty()) {
    st.sql += " ORDER BY ";
    for (std::size_t i = 0; i < order_.size(); ++i) {
      if (i) st.sql += ", ";
      sub(order_[i], false);
    }
  }
  // SQLite accepts OFFSET only after LIMIT, and a negative limit means no limit. So offset(20)
  // alone gives LIMIT ? OFFSET ? with -1 and 20, while limit(10) alone gives LIMIT ? with 10.
  if (limit_ || offset_) {
    st.sql += " LIMIT ?";
    st.params.emplace_back(limit_.value_or(-1));
    if (offset_) {
      st.sql += " OFFSET ?";
      st.params.emplace_back(*offset_);
    }
  }
  (void)list;
}

Select::Compiled Select::compile() const {
  // The outermost query starts with no correlated names, so each table it mentions in its items or
  // conditions must come from its own FROM or joins.
  detail::RenderState st;
  render_into(st);
  return Compiled{std::move(st.sql), std::move(st.params)};
}

}  // namespace core::database::records
