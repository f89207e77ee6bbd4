/*
 * Turns table declarations into stored metadata and the SQL text that creates the tables and their
 * indexes. Metadata::add_table does nearly all the work: it resolves column names to positions,
 * builds constraint and index names, and appends finished clauses to the table in the order they
 * are to be printed. Table::create_sql and Table::index_sql later only lay out what was stored, so
 * the order of steps in add_table is the order of the DDL. The remaining Metadata methods look
 * tables up, order them by their foreign keys and collect their statements.
 */
#include "core/database/records/schema.hpp"

#include <algorithm>

#include "core/database/records/errors.hpp"

namespace core::database::records {

namespace {

// The separator depends on the text gathered so far, not on the position, so empty leading items
// add none: {"", "a"} gives "a".
std::string join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += sep;
    out += item;
  }
  return out;
}

// The search resumes after the inserted value, so a value that itself contains the token is not
// expanded again and the loop ends.
void replace_all(std::string& text, std::string_view token, const std::string& value) {
  for (std::size_t pos = text.find(token); pos != std::string::npos; pos = text.find(token, pos + value.size()))
    text.replace(pos, token.size(), value);
}

// Values for one template expansion. The pointers are borrowed and must outlive the fill_template
// call; callers may leave table null because name_of sets it.
struct Tokens {
  const std::string* table = nullptr;
  std::vector<std::string> columns;
  const std::string* referred = nullptr;
  const std::string* constraint = nullptr;
};

// Requires t.table. A null referred or constraint leaves its token in the text unchanged. For
// table "child", column "parent_id" and referred table "parent",
// "fk_%(table_name)s_%(column_0_name)s_%(referred_table_name)s" becomes
// "fk_child_parent_id_parent".
std::string fill_template(std::string templ, const Tokens& t) {
  replace_all(templ, "%(table_name)s", *t.table);
  replace_all(templ, "%(column_0_N_name)s", join(t.columns, "_"));
  replace_all(templ, "%(column_0_name)s", t.columns.empty() ? std::string() : t.columns.front());
  if (t.referred) replace_all(templ, "%(referred_table_name)s", *t.referred);
  if (t.constraint) replace_all(templ, "%(constraint_name)s", *t.constraint);
  return templ;
}

std::string paren_list(const std::vector<std::string>& names) {
  std::string out(1, '(');
  out.append(join(names, ", "));
  out.push_back(')');
  return out;
}

// The trailing space lets callers append the constraint keyword directly; an empty name yields an
// unnamed constraint.
std::string named(const std::string& name) { return name.empty() ? std::string() : "CONSTRAINT " + name + " "; }

std::string fk_clause(const std::string& name, const std::vector<std::string>& cols, const std::string& table,
                      const std::vector<std::string>& referred, const std::string& ondelete,
                      const std::string& onupdate) {
  std::string out = named(name) + "FOREIGN KEY " + paren_list(cols) + " REFERENCES " + table + " " +
                    paren_list(referred);
  if (!ondelete.empty()) out += " ON DELETE " + ondelete;
  if (!onupdate.empty()) out += " ON UPDATE " + onupdate;
  return out;
}

}  // namespace

// Compares with the column's SQL name, not its attribute key.
std::optional<std::size_t> Table::find_column(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].name == name) return i;
  return std::nullopt;
}

std::size_t Table::column_index(std::string_view name) const {
  if (auto i = find_column(name)) return *i;
  throw ArgumentError("Table '" + name_ + "' has no column '" + std::string(name) + "'");
}

// Joining columns and clauses as one list keeps a comma off the last line, whichever kind it is.
// Names, types and clauses are written unquoted, and no semicolon is added.
std::string Table::create_sql() const {
  std::vector<std::string> lines;
  for (const auto& c : columns_) lines.push_back("    " + c.name + " " + c.type->ddl() + (c.nullable ? "" : " NOT NULL"));
  for (const auto& clause : clauses_) lines.push_back("    " + clause);
  return "CREATE TABLE " + name_ + " (\n" + join(lines, ",\n") + "\n)";
}

std::vector<std::string> Table::index_sql() const {
  std::vector<std::string> out;
  for (const auto& ix : indexes_) {
    std::vector<std::string> cols;
    for (auto i : ix.columns) cols.push_back(columns_[i].name);
    std::string sql = std::string("CREATE ") + (ix.unique ? "UNIQUE " : "") + "INDEX " + ix.name + " ON " + name_ +
                      " " + paren_list(cols);
    if (ix.where) sql += " WHERE " + *ix.where;
    out.push_back(std::move(sql));
  }
  return out;
}

Metadata::Metadata(std::optional<NamingConvention> naming) : naming_(std::move(naming)) {}

// The table is built aside and joins tables_ only at the end, so a declaration that throws part
// way leaves the collection unchanged.
const Table& Metadata::add_table(std::string name, std::vector<Column> columns, std::vector<TableArg> args) {
  if (find_table(name)) throw ArgumentError("Table '" + name + "' is already defined for this MetaData instance.");
  auto table = std::make_unique<Table>();
  Table& t = *table;
  t.name_ = std::move(name);
  t.columns_ = std::move(columns);
  t.args_ = std::move(args);
  for (auto& c : t.columns_) {
    if (c.key.empty()) c.key = c.name;
    if (c.primary_key) c.nullable = false;
    // create_sql dereferences the type without a check, so a column lacking one is refused here.
    if (!c.type) throw ArgumentError("Column '" + c.name + "' of table '" + t.name_ + "' has no type");
  }
  // An empty convention stands in when none was given: its templates are blank, so only explicit
  // names apply. It is a named local because nc may refer to it until the method ends.
  const NamingConvention none;
  const NamingConvention& nc = naming_ ? *naming_ : none;
  // An explicit name wins and is used verbatim; otherwise the template is filled, and a blank
  // template gives an empty name.
  auto name_of = [&](const std::optional<std::string>& given, const std::string& templ, Tokens tokens) {
    if (given) return *given;
    if (templ.empty()) return std::string();
    tokens.table = &t.name_;
    return fill_template(templ, tokens);
  };
  // Maps column names to positions in the table, keeping their order. An unknown name throws
  // through column_index.
  auto names_of = [&](const std::vector<std::string>& cols) {
    std::vector<std::size_t> idx;
    for (const auto& c : cols) idx.push_back(t.column_index(c));
    return idx;
  };

  // Primary key: a table argument, else the flagged columns.
  std::optional<std::string> pk_given;
  for (const auto& a : t.args_)
    if (const auto* pk = std::get_if<PrimaryKeyConstraint>(&a)) {
      t.primary_key_ = names_of(pk->columns);
      pk_given = pk->name;
    }
  // Column flags count only when no table argument supplied key columns.
  if (t.primary_key_.empty())
    for (std::size_t i = 0; i < t.columns_.size(); ++i)
      if (t.columns_[i].primary_key) t.primary_key_.push_back(i);
  // Key columns named only by the table argument carry no primary_key flag, so the earlier loop
  // did not make them NOT NULL.
  for (auto i : t.primary_key_) t.columns_[i].nullable = false;
  std::vector<std::string> pk_cols;
  for (auto i : t.primary_key_) pk_cols.push_back(t.columns_[i].name);
  if (!t.primary_key_.empty()) {
    t.pk_name_ = name_of(pk_given, nc.pk, Tokens{nullptr, pk_cols});
    t.clauses_.push_back(named(t.pk_name_) + "PRIMARY KEY " + paren_list(pk_cols));
  }

  // Records a column's own foreign key and its clause. The target splits at the first dot:
  // "parent.id" gives table "parent" and column "id".
  auto column_fk = [&](std::size_t i) {
    const Column& c = t.columns_[i];
    const auto dot = c.foreign_key->target.find('.');
    if (dot == std::string::npos)
      throw ArgumentError("Foreign key target '" + c.foreign_key->target + "' is not 'table.column'");
    Table::ForeignKeyInfo fk;
    fk.columns = {i};
    fk.referred_table = c.foreign_key->target.substr(0, dot);
    fk.referred_columns = {c.foreign_key->target.substr(dot + 1)};
    fk.ondelete = c.foreign_key->ondelete;
    fk.onupdate = c.foreign_key->onupdate;
    // The tokens point at fk.referred_table, so it must be filled before the name is built, and fk
    // may be moved away only after the clause is written.
    fk.name = name_of(c.foreign_key->name, nc.fk, Tokens{nullptr, {c.name}, &fk.referred_table});
    t.clauses_.push_back(fk_clause(fk.name, {c.name}, fk.referred_table, fk.referred_columns, fk.ondelete, fk.onupdate));
    t.foreign_keys_.push_back(std::move(fk));
  };
  auto is_pk = [&](std::size_t i) { return std::find(t.primary_key_.begin(), t.primary_key_.end(), i) != t.primary_key_.end(); };

  // Column foreign keys are written in two passes, split by is_pk, so that those on key columns
  // precede the table arguments and the rest follow them.
  for (std::size_t i = 0; i < t.columns_.size(); ++i)
    if (t.columns_[i].foreign_key && is_pk(i)) column_fk(i);

  // A PrimaryKeyConstraint matches no branch here, as its clause is already written.
  for (const auto& a : t.args_) {
    if (const auto* u = std::get_if<UniqueConstraint>(&a)) {
      Table::UniqueInfo info{name_of(u->name, nc.uq, Tokens{nullptr, u->columns}), names_of(u->columns)};
      t.clauses_.push_back(named(info.name) + "UNIQUE " + paren_list(u->columns));
      t.uniques_.push_back(std::move(info));
    } else if (const auto* ck = std::get_if<CheckConstraint>(&a)) {
      std::string ck_name;
      // Unlike other constraints, a check's explicit name is fed into the template rather than
      // replacing it: with "ck_%(table_name)s_%(constraint_name)s", the name "positive" on table
      // "item" becomes "ck_item_positive".
      if (!nc.ck.empty()) {
        // Without this check the raw token would remain in the constraint name, because
        // fill_template skips a null constraint.
        if (!ck->name && nc.ck.find("%(constraint_name)s") != std::string::npos)
          throw ArgumentError(
              "Naming convention including %(constraint_name)s token requires that constraint is explicitly named.");
        Tokens tokens{&t.name_, {}, nullptr, ck->name ? &*ck->name : nullptr};
        ck_name = fill_template(nc.ck, tokens);
      } else if (ck->name) {
        ck_name = *ck->name;
      }
      t.clauses_.push_back(named(ck_name) + "CHECK (" + ck->sql + ")");
    } else if (const auto* f = std::get_if<ForeignKeyConstraint>(&a)) {
      Table::ForeignKeyInfo fk;
      fk.columns = names_of(f->columns);
      fk.referred_table = f->referred_table;
      fk.referred_columns = f->referred_columns;
      fk.ondelete = f->ondelete;
      fk.onupdate = f->onupdate;
      fk.name = name_of(f->name, nc.fk, Tokens{nullptr, f->columns, &fk.referred_table});
      t.clauses_.push_back(fk_clause(fk.name, f->columns, fk.referred_table, fk.referred_columns, fk.ondelete, fk.onupdate));
      t.foreign_keys_.push_back(std::move(fk));
    } else if (const auto* ix = std::get_if<Index>(&a)) {
      Table::IndexInfo info{name_of(ix->name, nc.ix, Tokens{nullptr, ix->columns}), names_of(ix->columns), ix->unique,
                            ix->where};
      if (info.name.empty()) throw ArgumentError("An index of table '" + t.name_ + "' has no name");
      t.indexes_.push_back(std::move(info));
    }
  }
  for (std::size_t i = 0; i < t.columns_.size(); ++i) {
    const Column& c = t.columns_[i];
    // A column flagged both unique and index gets one unique index from the last loop instead of a
    // UNIQUE constraint as well.
    if (c.unique && !c.index) {
      Table::UniqueInfo info{name_of(std::nullopt, nc.uq, Tokens{nullptr, {c.name}}), {i}};
      t.clauses_.push_back(named(info.name) + "UNIQUE (" + c.name + ")");
      t.uniques_.push_back(std::move(info));
    }
  }
  for (std::size_t i = 0; i < t.columns_.size(); ++i)
    if (t.columns_[i].foreign_key && !is_pk(i)) column_fk(i);
  for (std::size_t i = 0; i < t.columns_.size(); ++i) {
    const Column& c = t.columns_[i];
    if (!c.index) continue;
    Table::IndexInfo info{name_of(std::nullopt, nc.ix, Tokens{nullptr, {c.name}}), {i}, c.unique, std::nullopt};
    // Flagged columns fall back to a built name, such as "ix_item_sku" for column "sku" of "item",
    // whereas an unnamed Index argument is an error.
    if (info.name.empty()) info.name = "ix_" + t.name_ + "_" + c.name;
    t.indexes_.push_back(std::move(info));
  }
  // Moving the unique_ptr does not move the table itself, so t stays valid, also when tables_
  // grows later.
  tables_.push_back(std::move(table));
  return t;
}

const Table* Metadata::find_table(std::string_view name) const {
  for (const auto& t : tables_)
    if (t->name() == name) return t.get();
  return nullptr;
}

std::vector<const Table*> Metadata::tables() const {
  std::vector<const Table*> out;
  for (const auto& t : tables_) out.push_back(t.get());
  return out;
}

// Repeatedly takes the earliest table whose referred tables are already placed. If A refers to C
// and they were added as A, B, C, the result is B, C, A.
std::vector<const Table*> Metadata::sorted_tables() const {
  std::vector<const Table*> out;
  std::vector<bool> done(tables_.size(), false);
  while (out.size() < tables_.size()) {
    bool progressed = false;
    for (std::size_t i = 0; i < tables_.size(); ++i) {
      if (done[i]) continue;
      bool ready = true;
      for (const auto& fk : tables_[i]->foreign_keys()) {
        // A self-reference would otherwise block its table for good. A referred table absent from
        // the collection does not block either, since the inner loop finds no match.
        if (fk.referred_table == tables_[i]->name()) continue;
        for (std::size_t j = 0; j < tables_.size(); ++j)
          if (!done[j] && tables_[j]->name() == fk.referred_table) ready = false;
      }
      if (!ready) continue;
      done[i] = true;
      out.push_back(tables_[i].get());
      progressed = true;
      break;  // restart, so the earliest ready table always comes next
    }
    // Appending everything left also ends the outer loop. This includes tables outside the cycle
    // that merely wait for one in it.
    if (!progressed) {  // a cycle: the rest in the order added
      for (std::size_t i = 0; i < tables_.size(); ++i)
        if (!done[i]) done[i] = true, out.push_back(tables_[i].get());
    }
  }
  return out;
}

// Each table's indexes directly follow its CREATE TABLE, as an index needs its table to exist.
// Foreign keys do not affect this order; sorted_tables is the one that follows them.
std::vector<std::string> Metadata::create_statements() const {
  std::vector<std::string> out;
  for (const auto& t : tables_) {
    out.push_back(t->create_sql());
    for (auto& ix : t->index_sql()) out.push_back(std::move(ix));
  }
  return out;
}

}  // namespace core::database::records
