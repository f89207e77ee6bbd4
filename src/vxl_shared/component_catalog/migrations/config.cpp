/*
 * Builds the component catalog's migration settings afresh on each call, deriving the history
 * folder from the running executable's location.
 */
#include "vxl_shared/component_catalog/migrations/config.hpp"

#include "core/platform/fs.hpp"

namespace vxl_shared::component_catalog::migrations {

namespace fs = ::core::platform::fs;

std::string script_location() {
  return fs::join(
      fs::join(fs::join(fs::executable_directory(), "vxl_shared"), "component_catalog"),
      "migrations");
}

::core::database::migrations::Config get_alembic_config(std::string_view db_path) {
  ::core::database::migrations::Config config;
  config.set_main_option("script_location", script_location());
  config.set_main_option("sourceless", "true");
  config.set_main_option("sqlalchemy.url", "sqlite:///" + std::string(db_path));
  return config;
}

}  // namespace vxl_shared::component_catalog::migrations
