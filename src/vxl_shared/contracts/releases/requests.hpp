#pragma once

// The update-check request: the application, its current version, its
// desktop platform and the release channel it follows. Unknown keys are
// refused; `app_id` and `current_version` must not be blank (kept with
// their blanks); defaults are not validated. Validation returns a complete
// record or throws ::core::utils::validation::ValidationError.

#include <string>
#include <string_view>
#include <tuple>

#include "core/utils/validation.hpp"
#include "vxl_shared/contracts/releases/enums.hpp"

namespace vxl_shared::contracts::releases::requests {

using enums::DesktopPlatform;
using enums::ReleaseChannel;

inline constexpr std::string_view DEFAULT_DESKTOP_APP_ID = "vxl-desktop";

namespace detail {
std::string must_not_be_blank(std::string text);
}  // namespace detail

struct UpdateCheckRequest : ::core::utils::validation::Model<UpdateCheckRequest> {
  static constexpr std::string_view model_name = "UpdateCheckRequest";
  static constexpr ::core::utils::validation::Config config{.extra = ::core::utils::validation::Extra::forbid};
  std::string app_id{DEFAULT_DESKTOP_APP_ID};
  std::string current_version;
  DesktopPlatform platform = DesktopPlatform::windows_x64;
  ReleaseChannel channel = ReleaseChannel::stable;
  static constexpr auto fields() {
    namespace v = ::core::utils::validation;
    return std::tuple{
        v::field("app_id", &UpdateCheckRequest::app_id).default_value(DEFAULT_DESKTOP_APP_ID),
        v::field("current_version", &UpdateCheckRequest::current_version),
        v::field("platform", &UpdateCheckRequest::platform).default_value(DesktopPlatform::windows_x64),
        v::field("channel", &UpdateCheckRequest::channel).default_value(ReleaseChannel::stable),
        v::field_validator("app_id", &detail::must_not_be_blank),
        v::field_validator("current_version", &detail::must_not_be_blank)};
  }
};

}  // namespace vxl_shared::contracts::releases::requests
