#pragma once

// The comparison form of a name: trimmed of Unicode white space (Python's
// str.isspace) at both ends, then lower-cased with Python's str.lower (full
// mappings, final sigma included: "ΑΣ" gives "ας"), so that stored
// normalised names compare equal with those of peers. Pure; any thread.

#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_shared::core::tools::string_tools {

// Never throws but std::bad_alloc.
std::string string_normalize(std::string_view s);
// None and the empty text give ""; text (or a text enumeration member) its
// normalised form. Another falsy value gives "" too (Python's `if not s`),
// any other value AttributeError "'<type>' object has no attribute 'strip'".
std::string string_normalize(const ::core::utils::value::Value& s);

}  // namespace vxl_shared::core::tools::string_tools
