// The migration path of one master database, step by step, as the
// lifecycle runs it: the verified backup, the upgrade and the integrity check
// of the upgraded file. Prints the seconds of each step.
//
//   lifecycle_bench DB HISTORY REVISION
// DB is stamped at REVISION; HISTORY is a history in the inventory shape
// whose database name is "ComponentInventory".
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "core/database/engine.hpp"
#include "core/database/migrations/command.hpp"
#include "core/database/sqlite.hpp"
#include "core/database/tools/ensure_master_schema.hpp"
#include "core/utils/errors.hpp"

namespace detail = core::database::tools::ensure_master_schema::detail;
namespace migrations = core::database::migrations;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: lifecycle_bench DB HISTORY REVISION\n");
    return 2;
  }
  const std::string db = argv[1];
  migrations::Config config;
  config.set_main_option("script_location", argv[2]);
  config.set_main_option("sourceless", "false");
  config.set_main_option("databases", "ComponentInventory");
  config.set_section_option("ComponentInventory", "sqlalchemy.url",
                            core::database::engine::sqlite_url(db, false));
  using clock = std::chrono::steady_clock;
  const auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
  try {
    const auto start = clock::now();
    const std::string backup = detail::_create_verified_backup(db, std::string(argv[3]));
    const auto backed_up = clock::now();
    migrations::command::upgrade(config, "head");
    const auto upgraded = clock::now();
    detail::_verify_integrity(db);
    const auto end = clock::now();
    // Not part of the run: one table-digest pass over the backup, for comparison.
    const auto read_start = clock::now();
    {
      core::database::sqlite::Connection copy(backup, core::database::sqlite::OpenMode::read_only);
      detail::_table_digests(copy);
    }
    const auto read_end = clock::now();
    std::printf("backup %.3f upgrade %.3f integrity %.3f total %.3f (one digest pass %.3f)\n",
                seconds(backed_up - start), seconds(upgraded - backed_up), seconds(end - upgraded),
                seconds(end - start), seconds(read_end - read_start));
    std::fprintf(stderr, "%s\n", backup.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", core::utils::describe(e).c_str());
    return 1;
  }
  return 0;
}
