/*
 * Defines the service API's error codes and the traits table that ties each enumerator to its text
 * for the shared string enumeration support. A macro builds every row from the enumerator's own
 * identifier, so name and value text cannot drift apart. Compile-time assertions then check the
 * row count and that no two texts are equal.
 */
#pragma once

// The machine-readable error codes of the service API. Each member's value
// is its own name; the table is checked at compile time for two equal
// values. Pure constants: safe from any thread.

#include <array>
#include <cstddef>
#include <string_view>

#include "core/utils/validation/enums.hpp"

namespace vxl_shared::contracts::errors::enums {

// A new code needs an enumerator here, a row in the traits table and a higher asserted count.
// Renaming an enumerator also changes its value text, because the text is made from the
// identifier.
enum class ApiErrorCode {
  internal_error,
  service_unavailable,
  upstream_provider_unavailable,
  catalog_db_unavailable,
  validation_failed,
  rate_limited,
  invalid_semver_version,
  missing_authorization,
  invalid_authorization,
  auth_signature_failed,
  replayed_nonce,
  forbidden,
  desktop_auth_missing_headers,
  desktop_auth_unknown_app_id,
  desktop_auth_invalid_timestamp,
  desktop_auth_timestamp_skew,
  release_metadata_missing,
  desktop_release_metadata_invalid,
  duplicate_submission,
  submission_not_found,
  submission_invalid_status,
  submission_storage_error,
};

}  // namespace vxl_shared::contracts::errors::enums

namespace vxl_shared::contracts::detail {
// True when no two members of the table share a value.
template <class Members>
constexpr bool unique_values(const Members& members) {
  // Compares each unordered pair once, as j starts after i; a table with fewer than two rows is
  // trivially unique.
  for (std::size_t i = 0; i < members.size(); ++i)
    for (std::size_t j = i + 1; j < members.size(); ++j)
      if (members[i].text == members[j].text) return false;
  return true;
}
}  // namespace vxl_shared::contracts::detail

// E and StrEnumMember are looked up where the macro expands, so it works only inside the
// specialization below and is undefined right after it.
#define VXL_CODE(m) StrEnumMember<E>{E::m, #m, #m}
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::errors::enums::ApiErrorCode> {
  using E = vxl_shared::contracts::errors::enums::ApiErrorCode;
  static constexpr std::string_view name = "ApiErrorCode";
  static constexpr std::array members{
      VXL_CODE(internal_error),
      VXL_CODE(service_unavailable),
      VXL_CODE(upstream_provider_unavailable),
      VXL_CODE(catalog_db_unavailable),
      VXL_CODE(validation_failed),
      VXL_CODE(rate_limited),
      VXL_CODE(invalid_semver_version),
      VXL_CODE(missing_authorization),
      VXL_CODE(invalid_authorization),
      VXL_CODE(auth_signature_failed),
      VXL_CODE(replayed_nonce),
      VXL_CODE(forbidden),
      VXL_CODE(desktop_auth_missing_headers),
      VXL_CODE(desktop_auth_unknown_app_id),
      VXL_CODE(desktop_auth_invalid_timestamp),
      VXL_CODE(desktop_auth_timestamp_skew),
      VXL_CODE(release_metadata_missing),
      VXL_CODE(desktop_release_metadata_invalid),
      VXL_CODE(duplicate_submission),
      VXL_CODE(submission_not_found),
      VXL_CODE(submission_invalid_status),
      VXL_CODE(submission_storage_error),
  };
  // Fails the build when a row is added or dropped without adjusting this number.
  static_assert(members.size() == 22);
  static_assert(vxl_shared::contracts::detail::unique_values(members), "ApiErrorCode values must be unique");
};
#undef VXL_CODE
