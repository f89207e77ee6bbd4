#pragma once

// Shared desktop API-boundary contracts.

#include "vxl_shared/desktop/help_links.hpp"

namespace vxl_shared::desktop {

using help_links::HelpLinkCapability;
using help_links::HelpLinkRequest;
using help_links::HelpLinkResponse;
using help_links::HelpLinkStatus;

}  // namespace vxl_shared::desktop
