/*
 * Turns a path into a comparison key, with backslashes for slashes and letters lower-cased, and
 * compares two paths by their keys as text alone.
 */
#include "core/platform/case_fold.hpp"

#include <windows.h>

#include "core/utils/text.hpp"

namespace core::platform {

std::string fold_path_case(std::string_view text) {
  std::u16string wide = utils::to_utf16(text);
  for (auto& c : wide) {
    if (c == u'/') c = u'\\';
  }
  if (wide.empty()) return {};
  // Called without a buffer, this returns the length needed; with an explicit source length no
  // closing NUL is counted.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE,
                              reinterpret_cast<LPCWSTR>(wide.data()), static_cast<int>(wide.size()),
                              nullptr, 0, nullptr, nullptr, 0);
  // When the mapping fails, only the slashes have been changed.
  if (n <= 0) return utils::from_utf16(wide);
  std::u16string out(static_cast<std::size_t>(n), u'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, reinterpret_cast<LPCWSTR>(wide.data()),
                static_cast<int>(wide.size()), reinterpret_cast<LPWSTR>(out.data()), n, nullptr,
                nullptr, 0);
  return utils::from_utf16(out);
}

bool paths_equal(std::string_view a, std::string_view b) {
  return a == b || fold_path_case(a) == fold_path_case(b);
}

}  // namespace core::platform
