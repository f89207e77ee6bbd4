/*
 * Marks a record deleted or live by assigning `deleted_at` through the record layer, then stamps
 * `updated_at` where the mapper has it. The public methods need a mapped record and throw
 * AttributeError without one.
 */
#include "vxl_shared/core/database/mixins/soft_delete_mixin.hpp"

#include "core/utils/errors.hpp"
#include "vxl_shared/core/database/mixins/detail.hpp"

namespace vxl_shared::core::database::mixins::soft_delete_mixin {

namespace rec = ::core::database::records;
namespace dt = ::core::utils::datetime;

namespace {

rec::Record& record_or_fail(SoftDeleteMixin* mixin) {
  rec::Record* record = detail::record_of(mixin);
  if (record == nullptr) throw ::core::utils::AttributeError("object has no attribute 'deleted_at'");
  return *record;
}

}  // namespace

void SoftDeleteMixin::declare_columns(rec::Declaration& declaration) {
  // A second `deleted_at` on a joined-table child would duplicate the column it shares with its
  // parent.
  if (!declaration.inherits.empty()) return;
  declaration.columns.push_back(rec::Column{.name = "deleted_at", .type = rec::types::datetime(true), .index = true});
}

rec::Expr SoftDeleteMixin::deleted_at_column(const rec::Mapper& mapper) { return rec::column(mapper, "deleted_at"); }

bool SoftDeleteMixin::is_deleted() { return !rec::is_none(record_or_fail(this).get("deleted_at")); }

void SoftDeleteMixin::soft_delete(std::optional<dt::DateTime> when) {
  // The time is taken once, so both columns get an identical value, not two clock readings.
  const dt::DateTime ts = when ? *when : detail::utc_now();
  // Assigned first because this lookup throws for an object that is no record, whereas
  // `set_updated_at` would return silently.
  record_or_fail(this).set("deleted_at", ts);
  set_updated_at(ts);
}

void SoftDeleteMixin::restore() {
  // `monostate` is the empty value, for which `is_deleted` then gives false.
  record_or_fail(this).set("deleted_at", std::monostate{});
  set_updated_at(detail::utc_now());
}

void SoftDeleteMixin::set_updated_at(const dt::DateTime& ts) {
  rec::Record* record = detail::record_of(this);
  // `updated_at` is optional: a class using this mixin without `UpdatedAtMixin` can still be
  // deleted and restored.
  if (record == nullptr || record->mapper().find_attribute("updated_at") == nullptr) return;
  record->set("updated_at", ts);
}

}  // namespace vxl_shared::core::database::mixins::soft_delete_mixin
