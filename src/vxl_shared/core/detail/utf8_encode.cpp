/*
 * Returns at once for valid UTF-8; otherwise walks the text by code point and throws at the first
 * run of surrogates, naming its place.
 */
#include "vxl_shared/core/detail/utf8_encode.hpp"

#include <cstdio>

#include "core/utils/errors.hpp"
#include "core/utils/text.hpp"

namespace vxl_shared::core::detail {

void check_utf8_encodable(std::string_view text) {
  if (::core::utils::is_valid_utf8(text)) return;
  std::size_t i = 0;
  // Counts code points while `i` counts bytes: after one two-byte character they are 1 and 2.
  std::size_t position = 0;
  while (i < text.size()) {
    char32_t cp = ::core::utils::next_code_point(text, i);
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      char escaped[16];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(cp));
      std::size_t end = position + 1;
      std::size_t j = i;
      while (j < text.size()) {
        // `k` is a trial index, so `j` advances only past surrogates. `end` is exclusive:
        // surrogates at 3 and 4 leave it at 5 and print "3-4".
        std::size_t k = j;
        const char32_t next = ::core::utils::next_code_point(text, k);
        if (next < 0xD800 || next > 0xDFFF) break;
        j = k;
        ++end;
      }
      std::string message = "'utf-8' codec can't encode ";
      if (end == position + 1)
        message += "character '" + std::string(escaped) + "' in position " + std::to_string(position);
      else
        message += "characters in position " + std::to_string(position) + "-" + std::to_string(end - 1);
      throw ::core::utils::UnicodeEncodeError(message + ": surrogates not allowed");
    }
    ++position;
  }
}

}  // namespace vxl_shared::core::detail
