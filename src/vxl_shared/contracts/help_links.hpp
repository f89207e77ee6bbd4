#pragma once

// Pure API-boundary contracts for resolving desktop help-link capabilities.
//
// The request names a capability and the caller's platform, channel, version
// and optional application id; the response says whether a link is available
// and may carry a label and a URL of any form. The response checks and drops
// a descriptive "metadata" namespace ("display_name", "description"); the
// request refuses it like any unknown key. Validation returns a complete
// record or throws ::core::utils::validation::ValidationError. Records are
// values: distinct records may be used from any threads.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/errors/enums.hpp"

namespace vxl_shared::contracts::help_links {

enum class HelpLinkCapability {
  getting_started,
  terminology,
  tutorials,
  release_notes,
  support,
  report_bug,
  request_feature,
  about,
};

enum class HelpLinkStatus { available, unavailable, disabled };

namespace detail {
::core::utils::value::Value discard_descriptive_metadata(const ::core::utils::value::Value& value);
}  // namespace detail

}  // namespace vxl_shared::contracts::help_links

#define VXL_MEMBER(m) StrEnumMember<E>{E::m, #m, #m}
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::help_links::HelpLinkCapability> {
  using E = vxl_shared::contracts::help_links::HelpLinkCapability;
  static constexpr std::string_view name = "HelpLinkCapability";
  static constexpr std::array members{VXL_MEMBER(getting_started), VXL_MEMBER(terminology), VXL_MEMBER(tutorials),
                                      VXL_MEMBER(release_notes),   VXL_MEMBER(support),     VXL_MEMBER(report_bug),
                                      VXL_MEMBER(request_feature), VXL_MEMBER(about)};
  static_assert(vxl_shared::contracts::detail::unique_values(members), "HelpLinkCapability values must be unique");
};
template <>
struct core::utils::validation::str_enum_traits<vxl_shared::contracts::help_links::HelpLinkStatus> {
  using E = vxl_shared::contracts::help_links::HelpLinkStatus;
  static constexpr std::string_view name = "HelpLinkStatus";
  static constexpr std::array members{VXL_MEMBER(available), VXL_MEMBER(unavailable), VXL_MEMBER(disabled)};
  static_assert(vxl_shared::contracts::detail::unique_values(members), "HelpLinkStatus values must be unique");
};
#undef VXL_MEMBER

namespace vxl_shared::contracts::help_links {

struct HelpLinkRequest : ::core::utils::validation::Model<HelpLinkRequest> {
  static constexpr std::string_view model_name = "HelpLinkRequest";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  HelpLinkCapability capability = HelpLinkCapability::getting_started;
  std::string platform;
  std::string channel;
  std::string app_version;
  std::optional<std::string> app_id;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::field("capability", &HelpLinkRequest::capability),
                      v::field("platform", &HelpLinkRequest::platform),
                      v::field("channel", &HelpLinkRequest::channel),
                      v::field("app_version", &HelpLinkRequest::app_version),
                      v::field("app_id", &HelpLinkRequest::app_id).default_none()};
  }
};

struct HelpLinkResponse : ::core::utils::validation::Model<HelpLinkResponse> {
  static constexpr std::string_view model_name = "HelpLinkResponse";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  HelpLinkCapability capability = HelpLinkCapability::getting_started;
  HelpLinkStatus status = HelpLinkStatus::available;
  std::optional<std::string> label;
  std::optional<std::string> url;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{v::before_validator(&detail::discard_descriptive_metadata),
                      v::field("capability", &HelpLinkResponse::capability),
                      v::field("status", &HelpLinkResponse::status),
                      v::field("label", &HelpLinkResponse::label).default_none(),
                      v::field("url", &HelpLinkResponse::url).default_none()};
  }
};

}  // namespace vxl_shared::contracts::help_links
