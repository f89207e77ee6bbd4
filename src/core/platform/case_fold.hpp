#pragma once

#include <string>
#include <string_view>

namespace core::platform {

// The one folding of path texts that are compared ignoring letter case:
// "/" becomes "\", then the text is lower-cased with the system's
// locale-independent mapping (LCMapStringEx, invariant locale, on Windows;
// per-code-point simple lower-casing elsewhere). Length in code points is kept.
std::string fold_path_case(std::string_view text);

// Whether two path texts name the same path as the platform compares paths:
// folded on Windows, exact elsewhere.
bool paths_equal(std::string_view a, std::string_view b);

}  // namespace core::platform
