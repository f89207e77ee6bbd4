#pragma once

// Internal to the mixins: the record behind a mixin, attribute values as the
// application sees them, and class names. Not for use outside the mixins.

#include <string>
#include <string_view>
#include <typeinfo>

#include "core/database/records/mapper.hpp"
#include "core/utils/datetime.hpp"
#include "core/utils/value.hpp"

namespace vxl_shared::core::database::mixins::detail {

// The record a mixin belongs to, or nullptr when its object is no record.
template <class Mixin>
::core::database::records::Record* record_of(Mixin* mixin) noexcept {
  return dynamic_cast<::core::database::records::Record*>(mixin);
}
template <class Mixin>
const ::core::database::records::Record* record_of(const Mixin* mixin) noexcept {
  return dynamic_cast<const ::core::database::records::Record*>(mixin);
}

// The value of a column attribute through the record's accessor, an
// enumeration column's text as its member.
::core::utils::value::Value column_value(::core::database::records::Record& record,
                                         const ::core::database::records::ColumnAttribute& attribute);

// The unqualified name of an object's own class ("Manufacturer").
std::string class_name(const std::type_info& type);

// The current time carrying the UTC zone, to the microsecond.
::core::utils::datetime::DateTime utc_now();

}  // namespace vxl_shared::core::database::mixins::detail
