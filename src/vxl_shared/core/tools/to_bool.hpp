#pragma once

// A truth value from loosely written input. Never throws; pure; any thread.
//
// None gives false; a bool itself; a float true exactly when it exceeds the
// double epsilon 2.220446049250313e-16 (so negatives, zero, NaN give false,
// +inf true); an integer true when not zero; text true when its lower-cased
// form (not trimmed) is "1", "true", "t", "yes", "y" or "on"; any other
// value false.

#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_shared::core::tools {

bool to_bool(const ::core::utils::value::Value& value) noexcept;
bool to_bool(std::string_view text) noexcept;
bool to_bool(double f) noexcept;

}  // namespace vxl_shared::core::tools
