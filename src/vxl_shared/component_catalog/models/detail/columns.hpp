#pragma once

// Internal to the catalog records: column pieces every catalog declaration
// shares (the mixin columns in the catalog's order, identifier and
// enumeration column types, optional values as data).

#include <memory>
#include <optional>

#include "core/database/records/mapper.hpp"
#include "core/utils/datetime.hpp"
#include "core/utils/uuid.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::component_catalog::models::detail {

namespace rec = ::core::database::records;

// `deleted_at` and `updated_at`, and with `keyed` the `uid` of UidMixin, in
// this order, after the record's own columns.
void mixin_columns(rec::Declaration& declaration, bool keyed);
// One shared UuidV7Blob column type.
rec::ColumnTypePtr uuid_type();
// ComponentType through make_saenum, named "component_type".
rec::ColumnTypePtr component_type_type();

template <class T>
rec::Datum optional_datum(const std::optional<T>& v) {
  return v ? rec::Datum(*v) : rec::Datum();
}

// The record as a dynamic value sharing its ownership, for the contracts'
// reads from attributes (an error entry may keep it).
inline ::core::utils::value::Value as_value(rec::Record& record) {
  return ::core::utils::value::Value(std::shared_ptr<const ::core::utils::value::Object>(record.shared_from_this()));
}

// A factory of the declared record class.
template <class R>
auto factory() {
  return [](const rec::Mapper& m) -> rec::RecordPtr { return std::make_shared<R>(m); };
}

}  // namespace vxl_shared::component_catalog::models::detail
