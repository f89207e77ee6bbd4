#pragma once

// Canonical designations of the spec records: fit sizes and shaft
// designations stay text (5/16 and 0.246 are labels, never numbers),
// trimmed of Unicode white space and lower-cased as Python's str.lower.
// Pure; any thread.
//
// Throws ValueError with these texts:
// - normalize_fit_size: "Fit size must be a string or null" for a value that
//   is not text; "Fit size must be a known, nonblank designation" when the
//   normalised text is empty or one of "-", "?", "n/a", "na", "none", "tbd",
//   "unknown".
// - normalize_shaft: "Shaft designation is required" for a value that is not
//   text (None included) or is blank.

#include <optional>
#include <string>
#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_shared::core::validation::identity {

// None gives nullopt.
std::optional<std::string> normalize_fit_size(const ::core::utils::value::Value& value);
std::optional<std::string> normalize_fit_size(std::optional<std::string_view> value);

std::string normalize_shaft(const ::core::utils::value::Value& value);
std::string normalize_shaft(std::string_view value);

}  // namespace vxl_shared::core::validation::identity
