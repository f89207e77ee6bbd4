#pragma once

// The numeric ranges and the parsed value types, in this order:
// `FloatRange`, `IntRange`, `ParsedInt`, `ParsedFloat`, `OptionalParsedInt`,
// `OptionalParsedFloat`, `OptionalNonNegativeParsedFloat`, `ParsedBool`,
// `OptionalParsedBool`, `in_policy_range`. The identity normalisers
// (validation/identity.hpp) are not offered here: their users include that
// module itself. Including it registers and computes nothing.

#include "vxl_shared/core/validation/ranges.hpp"
#include "vxl_shared/core/validation/tools.hpp"

namespace vxl_shared::core::validation {

using ranges::FloatRange;
using ranges::IntRange;
using tools::ParsedInt;
using tools::ParsedFloat;
using tools::OptionalParsedInt;
using tools::OptionalParsedFloat;
using tools::OptionalNonNegativeParsedFloat;
using tools::ParsedBool;
using tools::OptionalParsedBool;
using tools::in_policy_range;

}  // namespace vxl_shared::core::validation
