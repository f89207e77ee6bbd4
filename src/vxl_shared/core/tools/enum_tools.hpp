#pragma once

// Members of a string enumeration from user text, over the dynamic model's
// enumeration descriptions (value::EnumType), with typed forms for the C++
// enumerations that have one (`ComponentType`). Pure; any thread.
//
// to_enum: the text trimmed (Python's str.strip), case kept; the member of
// that exact name, else of that exact value; else ValueError "Invalid
// <EnumName>: <repr of the trimmed text>" whose cause is the failed look-up
// by value ("'Shaft' is not a valid ComponentType").
// to_enum_ci: the text trimmed and lower-cased (Python's str.lower); the
// first member in declaration order whose lower-cased name or value matches;
// else ValueError "Invalid <EnumName>: <repr of the text as received>",
// without a cause.

#include <string_view>

#include "core/utils/value.hpp"
#include "vxl_shared/core/enums.hpp"

namespace vxl_shared::core::tools::enum_tools {

::core::utils::value::EnumMember to_enum(const ::core::utils::value::EnumType& enum_cls, std::string_view s);
::core::utils::value::EnumMember to_enum_ci(const ::core::utils::value::EnumType& enum_cls, std::string_view s);

// Typed forms for a C++ enumeration E with a description: `describe(E{})`
// found by argument-dependent lookup gives its EnumType, whose member i is
// the enumerator of value i.
template <class E>
E to_enum(std::string_view s) {
  return static_cast<E>(to_enum(describe(E{}), s).index);
}
template <class E>
E to_enum_ci(std::string_view s) {
  return static_cast<E>(to_enum_ci(describe(E{}), s).index);
}

}  // namespace vxl_shared::core::tools::enum_tools
