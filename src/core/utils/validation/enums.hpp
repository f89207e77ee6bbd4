#pragma once

// String enumerations for the validation layer: one constexpr table per
// C++ enumeration, read by templates. A table is a specialisation of
// `str_enum_traits<E>`:
//
//   template <> struct str_enum_traits<Color> {
//     static constexpr std::string_view name = "Color";
//     static constexpr value::EnumBase base = value::EnumBase::str_mixin;  // optional
//     static constexpr std::array members{StrEnumMember<Color>{Color::red, "red", "red"}, ...};
//     // optional: static const value::EnumType& type();  the dynamic description to use
//   };
//
// `enum_type<E>()` gives the dynamic description (built once, a
// function-local static, when the traits bring none); `enum_value(e)` the
// member as a dynamic value. All are safe from any thread.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utils/errors.hpp"
#include "core/utils/value.hpp"

namespace core::utils::validation {

template <class E>
struct StrEnumMember {
  E value;
  std::string_view name;  // the member's name ("SHAFT")
  std::string_view text;  // its value ("shaft")
};

template <class E>
struct str_enum_traits;

template <class E>
concept StrEnum = std::is_enum_v<E> && requires {
  str_enum_traits<E>::name;
  str_enum_traits<E>::members;
};

namespace detail {
template <class E>
constexpr value::EnumBase enum_base() {
  if constexpr (requires { str_enum_traits<E>::base; })
    return str_enum_traits<E>::base;
  else
    return value::EnumBase::str_mixin;
}
}  // namespace detail

template <StrEnum E>
const value::EnumType& enum_type() {
  if constexpr (requires { str_enum_traits<E>::type(); }) {
    return str_enum_traits<E>::type();
  } else {
    static const value::EnumType type = [] {
      std::vector<std::pair<std::string, value::Value>> members;
      for (const auto& m : str_enum_traits<E>::members)
        members.emplace_back(std::string(m.name), value::Value(std::string(m.text)));
      return value::EnumType(std::string(str_enum_traits<E>::name), detail::enum_base<E>(), std::move(members));
    }();
    return type;
  }
}

// The position of `e` in its table.
template <StrEnum E>
constexpr std::size_t enum_index(E e) {
  const auto& members = str_enum_traits<E>::members;
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i].value == e) return i;
  return members.size();
}

template <StrEnum E>
constexpr std::string_view enum_text(E e) {
  const auto& members = str_enum_traits<E>::members;
  const std::size_t i = enum_index(e);
  return i < members.size() ? members[i].text : std::string_view();
}

template <StrEnum E>
constexpr std::string_view enum_name(E e) {
  const auto& members = str_enum_traits<E>::members;
  const std::size_t i = enum_index(e);
  return i < members.size() ? members[i].name : std::string_view();
}

template <StrEnum E>
value::Value enum_value(E e) {
  // One value per member, made once: handing one out copies a pointer.
  static const std::vector<value::Value> members = [] {
    std::vector<value::Value> out;
    for (std::size_t i = 0; i < str_enum_traits<E>::members.size(); ++i)
      out.emplace_back(value::EnumMember{&enum_type<E>(), i});
    return out;
  }();
  const std::size_t i = enum_index(e);
  return i < members.size() ? members[i] : value::Value(value::EnumMember{&enum_type<E>(), i});
}

// The member's value text as a text value (its JSON form), made once.
template <StrEnum E>
value::Value enum_text_value(E e) {
  static const std::vector<value::Value> texts = [] {
    std::vector<value::Value> out;
    for (const auto& m : str_enum_traits<E>::members) out.emplace_back(std::string(m.text));
    return out;
  }();
  const std::size_t i = enum_index(e);
  return i < texts.size() ? texts[i] : value::Value(std::string(enum_text(e)));
}

template <StrEnum E>
constexpr E enum_at(std::size_t index) {
  return str_enum_traits<E>::members[index].value;
}

// Conversion from a value text, exactly (case and blanks count);
// ValueError "'x' is not a valid Color" otherwise.
template <StrEnum E>
E enum_from_text(std::string_view text) {
  for (const auto& m : str_enum_traits<E>::members)
    if (m.text == text) return m.value;
  throw ValueError(value::repr(value::Value(text)) + " is not a valid " + std::string(str_enum_traits<E>::name));
}

}  // namespace core::utils::validation
