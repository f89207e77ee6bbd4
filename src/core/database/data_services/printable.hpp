#pragma once

// Printable forms of the values that data-service operations take, as Python
// prints them: texts, numbers and dynamic values by Python's repr; records by
// their own repr (the ReprMixin form for record classes that take it in);
// a record class as "<class 'Widget'>"; optionals as the value or None;
// vectors as lists. Objects that Python prints with their address (sessions,
// statements) print as "<Session object at 0x...>".
//
// Pure functions, safe on any thread; they throw only what a record's repr
// throws (the record layer's load errors).

#include <concepts>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/database/records/mapper.hpp"
#include "core/database/records/session.hpp"
#include "core/database/records/statement.hpp"
#include "core/utils/value.hpp"

namespace core::database::data_services::printable {

std::string repr_of(const utils::value::Value& value);
std::string repr_of(std::string_view text);
inline std::string repr_of(const std::string& text) { return repr_of(std::string_view(text)); }
inline std::string repr_of(const char* text) { return repr_of(std::string_view(text)); }
std::string repr_of(bool flag);
std::string repr_of(std::int64_t number);
template <std::integral T>
  requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, std::int64_t>)
std::string repr_of(T number) {
  return repr_of(static_cast<std::int64_t>(number));
}
std::string repr_of(double number);
std::string repr_of(const records::Datum& datum);
std::string repr_of(const utils::value::Dict& mapping);
// A record: its repr; a null pointer: None.
std::string repr_of(const records::Record& record);
std::string repr_of(const records::RecordPtr& record);
// A record class: "<class 'Widget'>".
std::string repr_of(const records::Mapper& model);
std::string repr_of(const records::Mapper* model);
std::string repr_of(const records::Select& statement);
std::string repr_of(const records::Session* session);
std::string repr_of(std::nullptr_t);

template <typename T>
std::string repr_of(const std::optional<T>& value) {
  return value ? repr_of(*value) : std::string("None");
}

template <typename T>
std::string repr_of(const std::vector<T>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += repr_of(items[i]);
  }
  out += ']';
  return out;
}

// "<Name object at 0x...>" for an object known only by its address.
std::string address_form(std::string_view type_name, const void* address);

}  // namespace core::database::data_services::printable
