/*
 * Gives each kind of value its Python-style text, for use in logged calls and record printouts.
 * Dynamic values, numbers and mappings go through the value layer's repr, records through their
 * own, and null pointers become None. Statements and sessions have no readable content here and go
 * through address_form.
 */
#include "core/database/data_services/printable.hpp"

#include <cstdint>

#include "core/utils/repr.hpp"

namespace core::database::data_services::printable {

namespace value = utils::value;

std::string repr_of(const value::Value& v) { return value::repr(v); }
std::string repr_of(std::string_view text) { return utils::py_repr(text); }
std::string repr_of(bool flag) { return flag ? "True" : "False"; }
std::string repr_of(std::int64_t number) { return std::to_string(number); }
std::string repr_of(double number) { return value::repr(value::Value(number)); }
std::string repr_of(const records::Datum& datum) { return value::repr(records::to_value(datum)); }
std::string repr_of(const value::Dict& mapping) { return value::repr(value::Value::dict(mapping)); }
std::string repr_of(const records::Record& record) { return record.repr(); }
std::string repr_of(const records::RecordPtr& record) { return record ? record->repr() : std::string("None"); }
std::string repr_of(const records::Mapper& model) { return "<class '" + model.class_name() + "'>"; }
std::string repr_of(const records::Mapper* model) { return model ? repr_of(*model) : std::string("None"); }
// The address is that of the object passed in, so two copies of one statement print differently.
std::string repr_of(const records::Select& statement) { return address_form("Select", &statement); }
std::string repr_of(const records::Session* session) {
  return session ? address_form("Session", session) : std::string("None");
}
std::string repr_of(std::nullptr_t) { return "None"; }

std::string address_form(std::string_view type_name, const void* address) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::uintptr_t n = reinterpret_cast<std::uintptr_t>(address);
  std::string digits;
  // The loop takes the lowest four bits first and puts each digit in front, so 0x2f yields f, then
  // 2f. Testing at the end makes a null address print as 0 rather than as no digits.
  do {
    digits.insert(digits.begin(), kHex[n & 15]);
    n >>= 4;
  } while (n != 0);
  std::string out = "<";
  out += type_name;
  out += " object at 0x";
  out += digits;
  out += '>';
  return out;
}

}  // namespace core::database::data_services::printable
