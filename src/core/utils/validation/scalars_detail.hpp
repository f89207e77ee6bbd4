#pragma once

// Helpers shared by the files that implement the scalar types
// (scalars.cpp and its scalars_*.cpp siblings), and by no one else.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace core::utils::validation::detail {

using value::Value;

inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

inline const value::EnumMember* text_enum_member(const Value& in) {
  if (!in.is_enum()) return nullptr;
  const auto& m = in.as_enum();
  const auto base = m.type->base();
  if ((base == value::EnumBase::str_enum || base == value::EnumBase::str_mixin) && m.value().is_text()) return &m;
  return nullptr;
}

// The text of a str or str-enum member (lax: also valid UTF-8 bytes).
inline const std::string* text_of(const Value& in) {
  if (in.is_text()) return &in.as_text();
  if (const auto* m = text_enum_member(in)) return &m->value().as_text();
  return nullptr;
}

}  // namespace core::utils::validation::detail
