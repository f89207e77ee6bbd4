#pragma once

// The release contracts of the update check: the enumerations, the request
// and the responses, under one namespace.

#include "vxl_shared/contracts/releases/enums.hpp"
#include "vxl_shared/contracts/releases/requests.hpp"
#include "vxl_shared/contracts/releases/responses.hpp"

namespace vxl_shared::contracts::releases {

using enums::ReleaseChannel;
using enums::DesktopPlatform;
using enums::UpdateAvailability;
using requests::DEFAULT_DESKTOP_APP_ID;
using requests::UpdateCheckRequest;
using responses::ReleaseArtifact;
using responses::ReleaseInfo;
using responses::UpdateCheckResponse;

}  // namespace vxl_shared::contracts::releases
