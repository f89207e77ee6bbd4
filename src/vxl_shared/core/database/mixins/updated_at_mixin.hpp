#pragma once

// `UpdatedAtMixin`: the record's last change time `updated_at`, a NOT NULL
// time-zone aware DATETIME that the record layer sets to the current UTC time
// when the row is inserted without a value and at every UPDATE of the row
// that does not set it itself. Stored as the UTC clock text
// "2025-10-15 08:30:05.000000", read back without zone.
//
// `is_older(when)`: false without a time (nothing is read); otherwise
// whether `updated_at` is strictly earlier than `when`. A time without zone
// counts as UTC, the only zone the system writes, so a record read back
// compares with an aware time. Throws TypeError "'<' not supported between
// instances of 'NoneType' and 'datetime'" when the record holds no
// `updated_at` (not inserted yet); the loader's errors of the read.
// Stateless; a record is used by one thread at a time.

#include <optional>

#include "core/database/records/mapper.hpp"
#include "core/utils/datetime.hpp"

namespace vxl_shared::core::database::mixins::updated_at_mixin {

class UpdatedAtMixin {
 public:
  virtual ~UpdatedAtMixin() = default;

  // Appends `updated_at` to a declaration with a table of its own; a
  // joined-table child shares its parent's column and gets none.
  static void declare_columns(::core::database::records::Declaration& declaration);

  bool is_older(std::optional<::core::utils::datetime::DateTime> when = std::nullopt);
};

}  // namespace vxl_shared::core::database::mixins::updated_at_mixin
