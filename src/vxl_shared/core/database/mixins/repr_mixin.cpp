/*
 * Collects "key=value" parts from the record and joins them behind the mapper's class name. The
 * parts are gathered completely before any is written, so a failed key lookup can drop them all
 * and still leave a well-formed result.
 */
#include "vxl_shared/core/database/mixins/repr_mixin.hpp"

#include <typeinfo>
#include <vector>

#include "core/utils/errors.hpp"
#include "vxl_shared/core/database/mixins/detail.hpp"

namespace vxl_shared::core::database::mixins::repr_mixin {

namespace rec = ::core::database::records;
namespace value = ::core::utils::value;

namespace {

// Without an attribute the value is read by key alone and skips the conversion of enumeration text
// to its member.
std::string part(rec::Record& record, const rec::ColumnAttribute* attribute, const std::string& key) {
  std::string out = key;
  out += '=';
  if (attribute == nullptr) value::append_repr(out, value::Value(record.read(key)));
  else value::append_repr(out, detail::column_value(record, *attribute));
  return out;
}

}  // namespace

std::string ReprMixin::repr() const {
  const rec::Record* held = detail::record_of(this);
  std::string out = "<";
  if (held == nullptr) {
    // There is no mapper to ask here, so the name comes from the object's dynamic type.
    out += detail::class_name(typeid(*this));
    out += '>';
    return out;
  }
  // Reading goes through a non-const `Record`, as it may load an expired value, although `repr`
  // itself is const.
  auto& record = const_cast<rec::Record&>(*held);
  const rec::Mapper& mapper = record.mapper();
  std::vector<std::string> parts;
  try {
    if (!mapper.primary_key().empty()) {
      for (const rec::ColumnAttribute* pk : mapper.primary_key()) {
        const rec::Column& column = pk->expression().column();
        const std::string key = column.key.empty() ? column.name : column.key;
        // `find_attribute` may give null when no attribute has the column's key; `part` accepts
        // that.
        parts.push_back(part(record, mapper.find_attribute(key), key));
      }
    } else {
      std::size_t n = 0;
      for (const auto& attribute : mapper.attributes()) {
        if (n++ == 3) break;
        // Caught per attribute, so one unreadable value costs only its own part; a KeyError still
        // reaches the outer handler.
        try {
          parts.push_back(part(record, &attribute, attribute.key));
        } catch (const ::core::utils::AttributeError&) {
          std::string none = attribute.key;
          none += "=None";
          parts.push_back(std::move(none));
        }
      }
    }
  } catch (const ::core::utils::KeyError&) {
    // Parts already collected go too, so the output is "<Name>" and not a partial key.
    parts.clear();
  }
  out += mapper.class_name();
  for (const auto& p : parts) {
    out += ' ';
    out += p;
  }
  out += '>';
  return out;
}

}  // namespace vxl_shared::core::database::mixins::repr_mixin
