/*
 * Holds the checks behind the update-check records. The metadata step runs on raw input, the field
 * checks then see parsed values one at a time, and validate_consistency runs last on the whole
 * response, because its rules span several fields.
 */
#include "vxl_shared/contracts/releases/responses.hpp"

#include "core/utils/errors.hpp"
#include "core/utils/pystr.hpp"
#include "vxl_shared/contracts/_response_metadata.hpp"

namespace vxl_shared::contracts::releases::responses::detail {

namespace v = ::core::utils::validation;
using ::core::utils::ValueError;

::core::utils::value::Value discard_descriptive_metadata(const ::core::utils::value::Value& value) {
  return _response_metadata::discard_inert_metadata(value, "metadata", {"display_name", "description"});
}

Url https_url(Url url) {
  if (url.scheme() != "https") throw ValueError("URL must use HTTPS");
  return url;
}

std::optional<Url> optional_https_url(std::optional<Url> url) {
  // An absent URL passes; a present one is checked for the throw alone and the original is
  // returned.
  if (url) https_url(*url);
  return url;
}

std::string sha256_text(std::string text) {
  // The length test also refuses empty text, for which the loop would find nothing wrong. An
  // upper-case 'A' fails even when the length is 64.
  bool ok = text.size() == 64;
  for (char c : text) ok = ok && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
  if (!ok) throw ValueError("sha256 must be exactly 64 lowercase hex characters");
  return text;
}

std::string not_blank(std::string text) {
  if (::core::utils::pystr::strip(text).empty()) throw ValueError("must not be blank");
  return text;
}

std::optional<std::string> optional_not_blank(std::optional<std::string> text) {
  if (text) not_blank(*text);
  return text;
}

void validate_consistency(const UpdateCheckResponse& r) {
  const UpdateAvailability status = r.status;
  const bool update_available = r.update_available;
  const bool required = r.required;
  if (status == UpdateAvailability::required_update) {
    if (!required) throw ValueError("status 'required_update' requires required=True");
    if (!update_available) throw ValueError("status 'required_update' requires update_available=True");
    // A required update without `latest` is accepted with no artifact; once a release is given,
    // the artifact must come with it.
    if (r.latest && !r.selected_artifact)
      throw ValueError("status 'required_update' requires selected_artifact when latest is present");
  } else if (status == UpdateAvailability::update_available) {
    if (!update_available) throw ValueError("status 'update_available' requires update_available=True");
    if (required) throw ValueError("status 'update_available' requires required=False");
  } else if (update_available) {
    // Covers the other four statuses: 'current' with update_available=True is refused here.
    throw ValueError("status '" + std::string(v::enum_text(status)) + "' requires update_available=False");
  }
  // Only those four statuses can still fail this test, as the branches above settled both flags
  // for the rest: 'current' with update_available=False and required=True stops here.
  if (required && !update_available) throw ValueError("required=True requires update_available=True");
  // Applies to every status, so an artifact can't appear without its release.
  if (r.selected_artifact && !r.latest) throw ValueError("selected_artifact requires latest to be present");
}

}  // namespace vxl_shared::contracts::releases::responses::detail
