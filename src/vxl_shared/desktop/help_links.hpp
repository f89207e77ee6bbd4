#pragma once

// Compatibility exports for shared help-link API-boundary contracts: the
// very types of vxl_shared::contracts::help_links.

#include "vxl_shared/contracts/help_links.hpp"

namespace vxl_shared::desktop::help_links {

using ::vxl_shared::contracts::help_links::HelpLinkCapability;
using ::vxl_shared::contracts::help_links::HelpLinkStatus;
using ::vxl_shared::contracts::help_links::HelpLinkRequest;
using ::vxl_shared::contracts::help_links::HelpLinkResponse;

}  // namespace vxl_shared::desktop::help_links
