/*
 * Folds a path text code point by code point, turning '/' into '\' and lowering letters through
 * ICU, while the equality test compares the bytes unfolded.
 */
#include "core/platform/case_fold.hpp"

#include <unicode/uchar.h>

#include "core/utils/text.hpp"

namespace core::platform {

std::string fold_path_case(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    const char32_t cp = utils::next_code_point(text, i);
    if (cp == U'/') {
      out.push_back('\\');
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      out.append(text.substr(start, i - start));  // keep escaped bytes as they are
    } else {
      // Maps one code point to one, independent of locale and neighbouring letters.
      utils::append_code_point(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(cp))));
    }
  }
  return out;
}

bool paths_equal(std::string_view a, std::string_view b) { return a == b; }

}  // namespace core::platform
