/*
 * Declares the `updated_at` column with its time defaults and compares the held time with a given
 * one. The comparison works on copies, so the record's value keeps its own zone state.
 */
#include "vxl_shared/core/database/mixins/updated_at_mixin.hpp"

#include "core/utils/errors.hpp"
#include "vxl_shared/core/database/mixins/detail.hpp"

namespace vxl_shared::core::database::mixins::updated_at_mixin {

namespace rec = ::core::database::records;
namespace dt = ::core::utils::datetime;

void UpdatedAtMixin::declare_columns(rec::Declaration& declaration) {
  if (!declaration.inherits.empty()) return;
  // One callable serves both defaults; it reads the clock when the record layer calls it, not when
  // the column is declared.
  const rec::ColumnDefault now = [] { return rec::Datum(detail::utc_now()); };
  declaration.columns.push_back(rec::Column{.name = "updated_at",
                                            .type = rec::types::datetime(true),
                                            .nullable = false,
                                            .insert_default = now,
                                            .update_default = now});
}

bool UpdatedAtMixin::is_older(std::optional<dt::DateTime> when) {
  // Comes before the record lookup, so a call without a time gives false even for an object that
  // is no record.
  if (!when) return false;
  rec::Record* record = detail::record_of(this);
  if (record == nullptr) throw ::core::utils::AttributeError("object has no attribute 'updated_at'");
  const rec::Datum& held = record->get("updated_at");
  const auto* updated = std::get_if<dt::DateTime>(&held);
  // `get_if` gives null for anything but a time, and the message names the type actually held.
  if (updated == nullptr)
    throw ::core::utils::TypeError(std::string("'<' not supported between instances of '") +
                                   rec::datum_type_name(held) + "' and 'datetime'");
  dt::DateTime a = *updated;
  dt::DateTime b = *when;
  // A naive time is UTC.
  if (a.time.utc_offset_seconds.has_value() != b.time.utc_offset_seconds.has_value()) {
    // Reached only when exactly one side lacks an offset; two naive times are compared as they
    // are. A held 08:30 without zone against 08:45 at offset 0 gets offset 0 and counts as older.
    if (!a.time.utc_offset_seconds) a.time.utc_offset_seconds = 0;
    if (!b.time.utc_offset_seconds) b.time.utc_offset_seconds = 0;
  }
  // Strict, so equal times give false.
  return dt::compare(a, b) < 0;
}

}  // namespace vxl_shared::core::database::mixins::updated_at_mixin
