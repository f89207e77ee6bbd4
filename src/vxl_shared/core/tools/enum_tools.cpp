/*
 * Turns user text into a member of an enumeration described at run time, trying names as well as
 * values. The exact form asks the description for a name and then for a value, while the
 * case-blind form walks the members and compares lower-cased text. Both return a pointer to the
 * caller's description plus an index, so that description must outlive the result.
 */
#include "vxl_shared/core/tools/enum_tools.hpp"

#include <exception>
#include <string>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "core/utils/repr.hpp"

namespace vxl_shared::core::tools::enum_tools {

namespace value = ::core::utils::value;
namespace utils = ::core::utils;
namespace pystr = ::core::utils::pystr;

namespace {
std::string invalid(const value::EnumType& enum_cls, std::string_view text) {
  return "Invalid " + enum_cls.name() + ": " + utils::py_repr(text);
}
}  // namespace

value::EnumMember to_enum(const value::EnumType& enum_cls, std::string_view s) {
  const std::string trimmed = pystr::strip(s);
  if (auto index = enum_cls.find_name(trimmed)) return value::EnumMember{&enum_cls, *index};
  const value::Value text(trimmed);
  if (auto index = enum_cls.find_value(text)) return value::EnumMember{&enum_cls, *index};
  utils::ValueError error(invalid(enum_cls, trimmed));
  error.set_cause(std::make_exception_ptr(utils::ValueError(value::repr(text) + " is not a valid " + enum_cls.name())));
  throw error;
}

value::EnumMember to_enum_ci(const value::EnumType& enum_cls, std::string_view s) {
  const std::string normalized = pystr::lower(pystr::strip(s));
  for (std::size_t i = 0; i < enum_cls.size(); ++i) {
    // One member's name and value are both tried before the next member, so an earlier member's
    // value wins over a later member's name.
    if (pystr::lower(enum_cls.member_name(i)) == normalized) return value::EnumMember{&enum_cls, i};
    const value::Value& v = enum_cls.member_value(i);
    const std::string text = v.is_text() ? v.as_text() : value::str(v);
    if (pystr::lower(text) == normalized) return value::EnumMember{&enum_cls, i};
  }
  throw utils::ValueError(invalid(enum_cls, s));
}

}  // namespace vxl_shared::core::tools::enum_tools
