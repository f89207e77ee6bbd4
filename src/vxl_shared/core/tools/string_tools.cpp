/*
 * Reduces a name to the form used for comparing. The overload for dynamic values takes the text
 * out and hands it to the text overload; without text it sorts the value by Python truth, giving
 * an empty result for a falsy one and an error for the rest.
 */
#include "vxl_shared/core/tools/string_tools.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "vxl_shared/core/detail/text_values.hpp"

namespace vxl_shared::core::tools::string_tools {

namespace value = ::core::utils::value;
namespace pystr = ::core::utils::pystr;

std::string string_normalize(std::string_view s) {
  if (s.empty()) return {};
  return pystr::lower(pystr::strip(s));
}

std::string string_normalize(const value::Value& s) {
  // Text has to leave here, since the switch has no case for it and would end in the throw.
  if (const std::string* text = detail::text_of(s)) return string_normalize(std::string_view(*text));
  switch (s.kind()) {
    case value::Kind::none:
      return {};
    case value::Kind::boolean:
      if (!s.as_bool()) return {};
      break;
    case value::Kind::integer:
      // A big integer counts as non-zero without being read by as_int: 0 gives "", 7 goes on to
      // the throw.
      if (!s.is_big_int() && s.as_int() == 0) return {};
      break;
    case value::Kind::floating:
      if (s.as_float() == 0.0) return {};
      break;
    case value::Kind::decimal:
      if (s.as_decimal().is_zero()) return {};
      break;
    case value::Kind::bytes:
      if (s.as_bytes().empty()) return {};
      break;
    case value::Kind::list:
    case value::Kind::tuple:
      if (s.as_sequence().empty()) return {};
      break;
    case value::Kind::dict:
    case value::Kind::mappingproxy:
      if (s.as_dict().empty()) return {};
      break;
    case value::Kind::set:
    case value::Kind::frozenset:
      if (s.as_set().empty()) return {};
      break;
    default:
      break;
  }
  throw ::core::utils::AttributeError("'" + s.type_name() + "' object has no attribute 'strip'");
}

}  // namespace vxl_shared::core::tools::string_tools
