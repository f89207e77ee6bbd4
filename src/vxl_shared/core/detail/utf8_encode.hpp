#pragma once

// Python's str.encode("utf-8") of WTF-8 text: the same bytes, or
// UnicodeEncodeError "'utf-8' codec can't encode character '\udc80' in
// position 3: surrogates not allowed" (positions in code points; a run of
// lone surrogates is reported as "characters in position 3-4"). Text whose
// bytes are not UTF-8 counts as Python's surrogate escapes of those bytes.

#include <string>
#include <string_view>

namespace vxl_shared::core::detail {

// Throws when `text` cannot be encoded; otherwise returns normally.
void check_utf8_encodable(std::string_view text);

}  // namespace vxl_shared::core::detail
