#pragma once

// The answer to an update check: `ReleaseArtifact`, one downloadable file
// for one platform; `ReleaseInfo`, one release with its artifacts; and
// `UpdateCheckResponse`, the verdict with the newest release and the
// artifact selected for the client.
//
// URLs are absolute (WHATWG) and must use HTTPS; digests are 64 lower-case
// hexadecimal characters; version texts must not be blank; a verdict whose
// status, flags, release and artifact contradict each other is refused
// (checked only when every field passed). Each record checks and drops a
// descriptive "metadata" namespace ("display_name", "description") and
// refuses any other unknown key. Validation returns a complete record or
// throws ::core::utils::validation::ValidationError. Records are values:
// distinct records may be used from any threads.

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "core/utils/validation.hpp"
#include "core/utils/validation/url.hpp"
#include "vxl_shared/contracts/releases/enums.hpp"

namespace vxl_shared::contracts::releases::responses {

using enums::DesktopPlatform;
using enums::ReleaseChannel;
using enums::UpdateAvailability;
using ::core::utils::validation::Url;

struct ReleaseArtifact;
struct ReleaseInfo;
struct UpdateCheckResponse;

namespace detail {
::core::utils::value::Value discard_descriptive_metadata(const ::core::utils::value::Value& value);
Url https_url(Url url);
std::optional<Url> optional_https_url(std::optional<Url> url);
std::string sha256_text(std::string text);
std::string not_blank(std::string text);
std::optional<std::string> optional_not_blank(std::optional<std::string> text);
void validate_consistency(const UpdateCheckResponse& response);
}  // namespace detail

struct ReleaseArtifact : ::core::utils::validation::Model<ReleaseArtifact> {
  static constexpr std::string_view model_name = "ReleaseArtifact";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  DesktopPlatform platform = DesktopPlatform::windows_x64;
  Url download_url;
  std::string sha256;
  std::optional<::core::utils::value::BigInt> size_bytes;
  std::optional<Url> signature_url;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{
        v::before_validator(&detail::discard_descriptive_metadata),
        v::field("platform", &ReleaseArtifact::platform),
        v::field("download_url", &ReleaseArtifact::download_url, v::UrlSchema{}).after(&detail::https_url),
        v::field("sha256", &ReleaseArtifact::sha256).after(&detail::sha256_text),
        v::field("size_bytes", &ReleaseArtifact::size_bytes).ge(0).default_none(),
        v::field("signature_url", &ReleaseArtifact::signature_url, v::optional_of(v::UrlSchema{}))
            .default_none()
            .after(&detail::optional_https_url)};
  }
};

struct ReleaseInfo : ::core::utils::validation::Model<ReleaseInfo> {
  static constexpr std::string_view model_name = "ReleaseInfo";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  std::string version;
  ReleaseChannel channel = ReleaseChannel::stable;
  ::core::utils::value::DateTime released_at;
  std::optional<Url> release_notes_url;
  std::optional<std::string> minimum_supported_version;
  std::vector<ReleaseArtifact> artifacts;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{
        v::before_validator(&detail::discard_descriptive_metadata),
        v::field("version", &ReleaseInfo::version).after(&detail::not_blank),
        v::field("channel", &ReleaseInfo::channel),
        v::field("released_at", &ReleaseInfo::released_at),
        v::field("release_notes_url", &ReleaseInfo::release_notes_url, v::optional_of(v::UrlSchema{}))
            .default_none()
            .after(&detail::optional_https_url),
        v::field("minimum_supported_version", &ReleaseInfo::minimum_supported_version)
            .default_none()
            .after(&detail::optional_not_blank),
        v::field("artifacts", &ReleaseInfo::artifacts).default_empty()};
  }
};

struct UpdateCheckResponse : ::core::utils::validation::Model<UpdateCheckResponse> {
  static constexpr std::string_view model_name = "UpdateCheckResponse";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  UpdateAvailability status = UpdateAvailability::current;
  bool update_available = false;
  bool required = false;
  std::string current_version;
  std::optional<ReleaseInfo> latest;
  std::optional<ReleaseArtifact> selected_artifact;
  std::optional<std::string> message;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::before_validator(&detail::discard_descriptive_metadata),
                      v::field("status", &UpdateCheckResponse::status),
                      v::field("update_available", &UpdateCheckResponse::update_available),
                      v::field("required", &UpdateCheckResponse::required).default_value(false),
                      v::field("current_version", &UpdateCheckResponse::current_version).after(&detail::not_blank),
                      v::field("latest", &UpdateCheckResponse::latest).default_none(),
                      v::field("selected_artifact", &UpdateCheckResponse::selected_artifact).default_none(),
                      v::field("message", &UpdateCheckResponse::message).default_none(),
                      v::after_validator(&detail::validate_consistency)};
  }
};

}  // namespace vxl_shared::contracts::releases::responses
