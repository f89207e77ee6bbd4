/*
 * Decides truth by the kind of the input. The overload for dynamic values passes text and floats
 * to the two plain overloads and settles bools and integers itself.
 */
#include "vxl_shared/core/tools/to_bool.hpp"

#include <array>
#include <limits>
#include <string>

#include "core/utils/pystr.hpp"
#include "vxl_shared/core/detail/text_values.hpp"

namespace vxl_shared::core::tools {

namespace value = ::core::utils::value;

bool to_bool(double f) noexcept { return f > std::numeric_limits<double>::epsilon(); }

bool to_bool(std::string_view text) noexcept {
  static constexpr std::array<std::string_view, 6> kTruthy{"1", "true", "t", "yes", "y", "on"};
  // Lower-casing builds a string and may throw; an exception leaving a noexcept function would end
  // the program, so a failure reads as false.
  try {
    const std::string lowered = ::core::utils::pystr::lower(text);
    for (const auto w : kTruthy)
      if (lowered == w) return true;
  } catch (...) {
  }
  return false;
}

bool to_bool(const value::Value& v) noexcept {
  if (const std::string* text = ::vxl_shared::core::detail::text_of(v)) return to_bool(std::string_view(*text));
  const value::Value* inner = &v;
  // An integer enumeration member is judged by its value; other members without text keep their
  // own kind and fall to the default, false.
  if (v.is_enum() && v.as_enum().type->base() == value::EnumBase::int_enum) inner = &v.as_enum().value();
  switch (inner->kind()) {
    case value::Kind::boolean:
      return inner->as_bool();
    case value::Kind::floating:
      return to_bool(inner->as_float());
    case value::Kind::integer:
      return inner->is_big_int() || inner->as_int() != 0;
    default:
      return false;
  }
}

}  // namespace vxl_shared::core::tools
