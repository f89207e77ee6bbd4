#pragma once

// Narrow inert metadata namespaces accepted by selected response records.
//
// `discard_inert_metadata` checks one descriptive namespace of a record's raw
// input (a mapping of a few short display texts under a fixed key) and hands
// back the input without it. It is pure: it never modifies its input, keeps
// no state, and may run on any thread at once. Its one failure is a
// ValidationError titled "ResponseMetadata" holding one entry per bad key.

#include <initializer_list>
#include <string_view>

#include "core/utils/value.hpp"

namespace vxl_shared::contracts::_response_metadata {

namespace detail {
// The longest text accepted, in code points.
inline constexpr std::size_t MAX_TEXT_LENGTH = 256;
}  // namespace detail

// `value` itself (no copy) when it is not a mapping or has no key
// `namespace_`; otherwise a new dict in `value`'s order without that key,
// once every entry of the namespace passed. Throws
// ::core::utils::validation::ValidationError ("ResponseMetadata") with every
// failure: `dict_type` at (namespace) when the namespace is no mapping; per
// key, the first of `extra_forbidden`, `string_type`, `string_too_long`,
// `value_error` ("must not be blank"), at (namespace, str(key)).
::core::utils::value::Value discard_inert_metadata(const ::core::utils::value::Value& value,
                                                   std::string_view namespace_,
                                                   std::initializer_list<std::string_view> allowed_fields);

}  // namespace vxl_shared::contracts::_response_metadata
