#pragma once

// Internal to the catalog records: the assignment hook that keeps a
// normalised name beside its name.

#include <string>

#include "core/database/records/mapper.hpp"

namespace vxl_shared::component_catalog::models::detail {

// Before `name_key` is stored: `normalized_key` := string_normalize(value)
// (none gives ""); the value is stored unchanged. TypeError "<Class>.<key>
// takes text or None, not <type>" for another kind, before anything changes.
::core::database::records::AssignmentHook normalizing_hook(std::string normalized_key);

}  // namespace vxl_shared::component_catalog::models::detail
