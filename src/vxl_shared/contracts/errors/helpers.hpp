#pragma once

// The shared retry policy and the normalisation of error codes. Both
// operations are pure and safe from any thread.
//
// A code is a member of ApiErrorCode or any text (a code that a newer
// service introduced); `Code` holds either, and a member equals the text of
// its value.

#include <array>
#include <string>
#include <string_view>
#include <variant>

#include "vxl_shared/contracts/errors/enums.hpp"

namespace vxl_shared::contracts::errors::helpers {

using enums::ApiErrorCode;

// A code as a response carries it: a member stays a member, a text a text.
using Code = std::variant<ApiErrorCode, std::string>;

// The text of a code (a member's value).
std::string_view code_text(const Code& code) noexcept;
// Equal by text: a member and the text of its value are equal.
bool same_code(const Code& a, const Code& b) noexcept;

// The codes a client may retry, in declaration order.
inline constexpr std::array<ApiErrorCode, 5> RETRYABLE_ERROR_CODES{
    ApiErrorCode::service_unavailable, ApiErrorCode::upstream_provider_unavailable, ApiErrorCode::catalog_db_unavailable,
    ApiErrorCode::rate_limited, ApiErrorCode::submission_storage_error};

// True exactly when the code's text is the value of a retryable member
// (case and blanks count). Never throws.
bool default_retryable(ApiErrorCode code) noexcept;
bool default_retryable(std::string_view code) noexcept;
bool default_retryable(const Code& code) noexcept;

// A member is itself; a text blank by Python's strip throws ValueError
// "code must not be blank or whitespace"; any other text is the member of
// that exact value, else internal_error.
ApiErrorCode normalize_code(ApiErrorCode code) noexcept;
ApiErrorCode normalize_code(std::string_view code);
ApiErrorCode normalize_code(const Code& code);

}  // namespace vxl_shared::contracts::errors::helpers
