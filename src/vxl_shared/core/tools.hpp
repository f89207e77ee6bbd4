#pragma once

// Canonical JSON, text and enumeration conversions, the truth-value
// conversion and the request signing text, in this order: `to_jsonable`,
// `canonical_json_str`, `canonical_json_bytes`, `canonical_json_hash`,
// `canonicalize_measurement_fields`, `canonical_measurement_json_str`,
// `canonical_measurement_json_bytes`, `canonical_measurement_json_hash`,
// `sha256_bytes`, `string_normalize`, `to_enum_ci`, `to_enum`,
// `signing_string`, `to_bool`. The modules named after their operation
// (canonical_json_hash, signing_string, to_bool) define their names in this
// namespace. Including it registers and computes nothing.

#include "vxl_shared/core/tools/canonical_json_hash.hpp"
#include "vxl_shared/core/tools/enum_tools.hpp"
#include "vxl_shared/core/tools/signing_string.hpp"
#include "vxl_shared/core/tools/string_tools.hpp"
#include "vxl_shared/core/tools/to_bool.hpp"

namespace vxl_shared::core::tools {

// to_jsonable, canonical_json_str, canonical_json_bytes, canonical_json_hash,
// canonicalize_measurement_fields, canonical_measurement_json_str,
// canonical_measurement_json_bytes, canonical_measurement_json_hash and
// sha256_bytes: tools/canonical_json_hash.hpp.
using string_tools::string_normalize;
using enum_tools::to_enum_ci;
using enum_tools::to_enum;
// signing_string: tools/signing_string.hpp; to_bool: tools/to_bool.hpp.

}  // namespace vxl_shared::core::tools
