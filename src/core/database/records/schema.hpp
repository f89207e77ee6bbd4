#pragma once

// Tables as the record layer declares them, and their DDL.
//
// A `Metadata` is a schema collection: tables in the order they were added,
// each with its columns in table order and its table arguments (constraints
// and indexes) in declared order, named by the collection's naming
// convention. The DDL is written in one fixed layout:
//
//   CREATE TABLE t (
//       col TYPE NOT NULL,
//       CONSTRAINT pk_t PRIMARY KEY (col),
//       ...
//   )
//
// Clauses after the columns: the primary key; the foreign keys of primary-key
// columns; the table arguments that are constraints, in declared order; the
// UNIQUE of columns flagged `unique`; the foreign keys of the other columns,
// in column order. Then one CREATE INDEX per index: the table arguments that
// are indexes, in declared order, then the columns flagged `index`. No
// DEFAULT clause is ever written: defaults are the layer's (`Column`).
//
// A Metadata is built once (a function-local static) and read-only after;
// reading it from several threads at once is safe. Errors: `ArgumentError`
// for a declaration the layer cannot use.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/database/records/types.hpp"

namespace core::database::records {

struct ForeignKey {
  std::string target{};  // "table.column"
  std::string ondelete{};
  std::string onupdate{};
  std::optional<std::string> name{};
};

// A value produced by the layer at insert or update time.
using ColumnDefault = std::function<Datum()>;

struct Column {
  std::string name{};
  ColumnTypePtr type{};
  bool nullable = true;  // primary-key columns are never nullable
  bool primary_key = false;
  bool unique = false;
  bool index = false;
  std::optional<ForeignKey> foreign_key{};
  // Runs at the row's INSERT when the record holds no value (none included).
  ColumnDefault insert_default{};
  // Runs at every UPDATE of the row that does not set the column itself.
  ColumnDefault update_default{};
  // The attribute key; empty means the name.
  std::string key{};
};

struct PrimaryKeyConstraint {
  std::vector<std::string> columns{};
  std::optional<std::string> name{};
};
struct UniqueConstraint {
  std::vector<std::string> columns{};
  std::optional<std::string> name{};
};
struct CheckConstraint {
  std::string sql{};
  std::optional<std::string> name{};  // the short name under a convention
};
struct ForeignKeyConstraint {
  std::vector<std::string> columns{};
  std::string referred_table{};
  std::vector<std::string> referred_columns{};
  std::string ondelete{};
  std::string onupdate{};
  std::optional<std::string> name{};
};
struct Index {
  std::vector<std::string> columns{};
  bool unique = false;
  std::optional<std::string> where{};  // SQL text of a partial index
  std::optional<std::string> name{};
};
using TableArg = std::variant<PrimaryKeyConstraint, UniqueConstraint, CheckConstraint, ForeignKeyConstraint, Index>;

// Templates with the tokens %(table_name)s, %(column_0_N_name)s (all columns
// joined by "_"), %(column_0_name)s, %(referred_table_name)s and
// %(constraint_name)s. An empty template leaves that kind unnamed.
struct NamingConvention {
  std::string ix{};
  std::string uq{};
  std::string ck{};
  std::string fk{};
  std::string pk{};
};

class Table {
 public:
  struct ForeignKeyInfo {
    std::string name{};  // empty when unnamed
    std::vector<std::size_t> columns{};
    std::string referred_table{};
    std::vector<std::string> referred_columns{};
    std::string ondelete{};
    std::string onupdate{};
  };
  struct UniqueInfo {
    std::string name{};
    std::vector<std::size_t> columns{};
  };
  struct IndexInfo {
    std::string name{};
    std::vector<std::size_t> columns{};
    bool unique = false;
    std::optional<std::string> where{};
  };

  const std::string& name() const noexcept { return name_; }
  const std::vector<Column>& columns() const noexcept { return columns_; }
  const Column& column(std::size_t index) const { return columns_.at(index); }
  // The index of a column by name; nullopt when absent.
  std::optional<std::size_t> find_column(std::string_view name) const;
  // ArgumentError when absent.
  std::size_t column_index(std::string_view name) const;
  const std::vector<std::size_t>& primary_key() const noexcept { return primary_key_; }
  const std::string& primary_key_name() const noexcept { return pk_name_; }
  // Every foreign key, in DDL order.
  const std::vector<ForeignKeyInfo>& foreign_keys() const noexcept { return foreign_keys_; }
  // UNIQUE constraints in DDL order (partial unique indexes are indexes).
  const std::vector<UniqueInfo>& unique_constraints() const noexcept { return uniques_; }
  const std::vector<IndexInfo>& indexes() const noexcept { return indexes_; }
  const std::vector<TableArg>& args() const noexcept { return args_; }

  std::string create_sql() const;
  std::vector<std::string> index_sql() const;

 private:
  friend class Metadata;
  std::string name_{};
  std::vector<Column> columns_{};
  std::vector<TableArg> args_{};
  std::vector<std::size_t> primary_key_{};
  std::string pk_name_{};
  std::vector<ForeignKeyInfo> foreign_keys_{};
  std::vector<UniqueInfo> uniques_{};
  std::vector<IndexInfo> indexes_{};
  std::vector<std::string> clauses_{};  // constraint clauses in DDL order
};

class Metadata {
 public:
  explicit Metadata(std::optional<NamingConvention> naming = std::nullopt);
  Metadata(const Metadata&) = delete;
  Metadata& operator=(const Metadata&) = delete;

  // Adds a table; names its keys, constraints and indexes. ArgumentError for
  // a second table of the name, an unknown column, a CHECK without a name
  // under a convention that names checks by %(constraint_name)s.
  const Table& add_table(std::string name, std::vector<Column> columns, std::vector<TableArg> args = {});
  const Table* find_table(std::string_view name) const;
  // In the order added.
  std::vector<const Table*> tables() const;
  // Referred tables before the tables that refer to them; otherwise in the
  // order added.
  std::vector<const Table*> sorted_tables() const;
  // Every CREATE TABLE and CREATE INDEX, table by table in the order added.
  std::vector<std::string> create_statements() const;

 private:
  std::optional<NamingConvention> naming_{};
  std::vector<std::unique_ptr<Table>> tables_{};
};

}  // namespace core::database::records
