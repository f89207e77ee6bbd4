/*
 * Writes a migration history to disk in the constructor and describes it to the runner through
 * config(). Whether the database name is empty decides both the name of the SQL declaration in the
 * scripts and the place of the address in the configuration, so the two agree.
 */
#include "support/written_history.hpp"

#include "core/database/engine.hpp"
#include "core/platform/fs.hpp"

namespace vxl_test {

namespace fs = core::platform::fs;

WrittenHistory::WrittenHistory(std::string folder, std::string database,
                               std::vector<WrittenRevision> revisions, bool with_env)
    : folder_(std::move(folder)), database_(std::move(database)) {
  // Uses the members because the parameters were moved from. The folder must exist before the
  // scripts are written into it.
  fs::make_directories(fs::join(folder_, "versions"));
  if (with_env) fs::write_file(fs::join(folder_, "env.py"), "\"\"\"Written by a test.\"\"\"\n");
  const std::string key = database_.empty() ? "upgrade_sql" : "upgrade_sql_" + database_;
  for (const WrittenRevision& r : revisions) {
    std::string script = "revision = \"" + r.id + "\"\n";
    // With id "0002" and down "0001" this writes down_revision = "0001" into
    // versions/0002_step.py. Without a parent it writes None.
    script += "down_revision = " + (r.down ? "\"" + *r.down + "\"" : std::string("None")) + "\n";
    script += "branch_labels = None\ndepends_on = None\n";
    // raw_value wins when both are set. With neither, the script has no SQL declaration.
    if (r.raw_value) {
      script += key + " = " + *r.raw_value + "\n";
    } else if (r.sql) {
      script += key + " = \"\"\"\n" + *r.sql + "\n\"\"\"\n";
    }
    fs::write_file(fs::join(fs::join(folder_, "versions"), r.id + "_step.py"), script);
  }
}

core::database::migrations::Config WrittenHistory::config(const std::string& db_path) const {
  core::database::migrations::Config config;
  config.set_main_option("script_location", folder_);
  config.set_main_option("sourceless", "false");
  if (database_.empty()) {
    config.set_main_option("sqlalchemy.url", "sqlite:///" + db_path);
  } else {
    config.set_main_option("databases", database_);
    config.set_section_option(database_, "sqlalchemy.url",
                              core::database::engine::sqlite_url(db_path, false));
  }
  return config;
}

}  // namespace vxl_test
