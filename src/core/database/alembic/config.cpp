/*
 * Builds in memory the settings a migration run reads: one history folder next to the executable
 * and a single database, whose name also names the section that holds its address.
 */
#include "core/database/alembic/config.hpp"

#include "core/database/engine.hpp"
#include "core/platform/fs.hpp"

namespace core::database::alembic {

namespace fs = core::platform::fs;

std::string script_location() {
  return fs::join(fs::join(fs::join(fs::executable_directory(), "core"), "database"), "alembic");
}

migrations::Config get_alembic_config(const dtos::DbAttributes& db_attributes) {
  migrations::Config config;
  config.set_main_option("script_location", script_location());
  config.set_main_option("sourceless", "false");
  config.set_main_option("databases", db_attributes.db_name);
  // The section name must match the text stored under "databases".
  config.set_section_option(db_attributes.db_name, "sqlalchemy.url",
                            engine::sqlite_url(db_attributes.db_path, false));
  return config;
}

}  // namespace core::database::alembic
