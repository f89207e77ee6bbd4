/*
 * Reduces both forms of an error code, enum member or free text, to one text, so that comparison
 * and the retry decision work on text alone. Normalisation goes the other way and turns text back
 * into a member.
 */
#include "vxl_shared/contracts/errors/helpers.hpp"

#include <algorithm>

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"

namespace vxl_shared::contracts::errors::helpers {

namespace v = ::core::utils::validation;

// For the string alternative the view points into `code`, so it must not outlive that argument.
std::string_view code_text(const Code& code) noexcept {
  if (const auto* m = std::get_if<ApiErrorCode>(&code)) return v::enum_text(*m);
  return std::get<std::string>(code);
}

bool same_code(const Code& a, const Code& b) noexcept { return code_text(a) == code_text(b); }

bool default_retryable(ApiErrorCode code) noexcept {
  return std::find(RETRYABLE_ERROR_CODES.begin(), RETRYABLE_ERROR_CODES.end(), code) != RETRYABLE_ERROR_CODES.end();
}

bool default_retryable(std::string_view code) noexcept {
  for (ApiErrorCode c : RETRYABLE_ERROR_CODES)
    if (v::enum_text(c) == code) return true;
  return false;
}

bool default_retryable(const Code& code) noexcept { return default_retryable(code_text(code)); }

ApiErrorCode normalize_code(ApiErrorCode code) noexcept { return code; }

ApiErrorCode normalize_code(std::string_view code) {
  // Strip serves the blank test only; the lookup below uses the unstripped text, so a known code
  // with a trailing space becomes internal_error.
  if (::core::utils::pystr::strip(code).empty())
    throw ::core::utils::ValueError("code must not be blank or whitespace");
  for (const auto& m : v::str_enum_traits<ApiErrorCode>::members)
    if (m.text == code) return m.value;
  return ApiErrorCode::internal_error;
}

ApiErrorCode normalize_code(const Code& code) {
  // A member returns here without the blank check, so only the text alternative can throw.
  if (const auto* m = std::get_if<ApiErrorCode>(&code)) return *m;
  return normalize_code(std::string_view(std::get<std::string>(code)));
}

}  // namespace vxl_shared::contracts::errors::helpers
