#pragma once

// What the shared tools read as text: a text value, or a member of a text
// enumeration (its value), as Python's isinstance(x, str) does.

#include <string>

#include "core/utils/value.hpp"

namespace vxl_shared::core::detail {

// The text of `v`, or nullptr when `v` is no text.
inline const std::string* text_of(const ::core::utils::value::Value& v) {
  namespace value = ::core::utils::value;
  if (v.is_text()) return &v.as_text();
  if (v.is_enum()) {
    const auto base = v.as_enum().type->base();
    const value::Value& inner = v.as_enum().value();
    if ((base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) && inner.is_text())
      return &inner.as_text();
  }
  return nullptr;
}

}  // namespace vxl_shared::core::detail
