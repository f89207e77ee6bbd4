#pragma once

// The migration configuration of the component catalog: its history lies in
// "vxl_shared/component_catalog/migrations" beside the executable.

#include <string>
#include <string_view>

#include "core/database/migrations/config.hpp"

namespace vxl_shared::component_catalog::migrations {

// The folder of the packaged history, in the platform's separators.
std::string script_location();

// A new configuration: "script_location", "sourceless" "true" and
// "sqlalchemy.url" = "sqlite:///" + db_path unchanged. Opens and creates
// nothing; a value that the configuration refuses raises ValueError.
::core::database::migrations::Config get_alembic_config(std::string_view db_path);

}  // namespace vxl_shared::component_catalog::migrations
