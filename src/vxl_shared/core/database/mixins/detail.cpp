/*
 * Helpers the mixins share for reading column values, naming classes and taking the time. Values
 * pass through the record's accessor first and are converted afterwards, only where the column's
 * type calls for it.
 */
#include "vxl_shared/core/database/mixins/detail.hpp"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

#include "vxl_shared/core/database/tools/make_saenum.hpp"

namespace vxl_shared::core::database::mixins::detail {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;
namespace dt = ::core::utils::datetime;

value::Value column_value(rec::Record& record, const rec::ColumnAttribute& attribute) {
  value::Value v = record.read(attribute.key);
  // For a column type other than `SaEnum` the cast gives null and the value is returned as read.
  if (const auto* e = dynamic_cast<const tools::SaEnum*>(attribute.expression().column().type.get()))
    return e->member(v);
  return v;
}

std::string class_name(const std::type_info& type) {
  int status = 0;
  // `__cxa_demangle` allocates its result with malloc, hence `free` as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                   std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Template arguments go first because they may hold "::" themselves: "a::Box<b::Item>" becomes
  // "a::Box", then "Box". In the other order "Item>" would be left.
  if (const auto lt = name.find('<'); lt != std::string::npos) name.resize(lt);
  if (const auto colon = name.rfind("::"); colon != std::string::npos) name.erase(0, colon + 2);
  return name;
}

dt::DateTime utc_now() { return dt::utc_now(); }

}  // namespace vxl_shared::core::database::mixins::detail
