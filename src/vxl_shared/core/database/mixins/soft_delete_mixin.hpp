#pragma once

// `SoftDeleteMixin`: deletion by marking. The column `deleted_at` (nullable,
// time-zone aware DATETIME, indexed as ix_<table>_deleted_at, NULL on insert)
// is NULL while the row is live; `deleted_at_column` gives it at class level
// for conditions (`deleted_at IS NULL` selects the live rows). Nothing here
// filters a query or removes a row: changes reach the database when the
// record's session flushes.
//
// `soft_delete(when)` sets `deleted_at` and, where the record's mapper has an
// `updated_at` attribute (a joined-table parent's included), `updated_at` to
// the same time: `when` unchanged when given (in memory it keeps its zone;
// the column stores an aware time as its UTC clock fields), else the current
// UTC time. `restore` clears `deleted_at` and stamps `updated_at` with the
// current UTC time. Neither looks at the record's state. Stateless; a record
// is used by one thread at a time. Errors: the record layer's, of its reads
// and assignments.

#include <optional>

#include "core/database/records/mapper.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/datetime.hpp"

namespace vxl_shared::core::database::mixins::soft_delete_mixin {

class SoftDeleteMixin {
 public:
  virtual ~SoftDeleteMixin() = default;

  // Appends `deleted_at` (indexed) to a declaration with a table of its own;
  // a joined-table child shares its parent's column and gets none.
  static void declare_columns(::core::database::records::Declaration& declaration);
  // `deleted_at` of a mapped record class, for statements.
  static ::core::database::records::Expr deleted_at_column(const ::core::database::records::Mapper& mapper);

  // True exactly when `deleted_at` holds a value.
  bool is_deleted();
  void soft_delete(std::optional<::core::utils::datetime::DateTime> when = std::nullopt);
  void restore();

 private:
  void set_updated_at(const ::core::utils::datetime::DateTime& ts);
};

}  // namespace vxl_shared::core::database::mixins::soft_delete_mixin
