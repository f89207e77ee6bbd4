/*
 * Builds SQLite files for tests by running one script: the baseline SQL from a family's migration
 * history, followed for the stamped states by an alembic_version row. The baseline text and the
 * head revision are read from the history once per family and cached. make_family_database then
 * decides which family's schema is paired with which revision, while the corrupt and empty states
 * bypass SQLite and write plain bytes. Each script runs on a connection of its own that is closed
 * before the helper returns, and failures surface as exceptions.
 */
#include "support/family_databases.hpp"

#include <sqlite3.h>

#include <map>
#include <stdexcept>

#include "core/database/alembic/config.hpp"
#include "core/database/migrations/script_directory.hpp"
#include "core/database/tools/schema_inspection.hpp"
#include "core/definitions.hpp"
#include "core/platform/fs.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace vxl_test {

namespace {

namespace fs = core::platform::fs;
namespace mig = core::database::migrations;
namespace si = core::database::tools::schema_inspection;

bool is_catalog(std::string_view family) { return family == core::definitions::COMPONENT_CATALOG; }

// The catalog has a history of its own. Other families share one and are told apart by the name of
// their baseline text.
mig::ScriptDirectory history(std::string_view family) {
  return mig::ScriptDirectory(is_catalog(family) ? vxl_shared::component_catalog::migrations::script_location()
                                                 : core::database::alembic::script_location(),
                              false);
}

void execute(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message belongs to SQLite, so it is copied before it is freed.
    const std::string text = error ? error : "?";
    sqlite3_free(error);
    throw std::runtime_error("test database: " + text);
  }
}

void with_database(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // A failed open usually still yields a connection, which holds the message and must be closed
  // too.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string text = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("test database " + path + ": " + text);
  }
  try {
    // In this mode SQLite deletes the journal at commit, so no sidecar file stays next to the
    // database.
    execute(db, "PRAGMA journal_mode=DELETE;");
    execute(db, sql);
  } catch (...) {
    sqlite3_close(db);
    throw;
  }
  // The close is refused while statements are still open, so a success shows that the file was
  // released.
  if (sqlite3_close(db) != SQLITE_OK) throw std::runtime_error("test database " + path + ": not closed");
}

// The revision is put into the SQL as it stands and must not contain a single quote.
std::string stamp(const std::string& revision) {
  return "CREATE TABLE alembic_version (version_num VARCHAR(32) NOT NULL, "
         "CONSTRAINT alembic_version_pkc PRIMARY KEY (version_num));\n"
         "INSERT INTO alembic_version (version_num) VALUES ('" + revision + "');\n";
}

}  // namespace

namespace {

struct Baseline {
  std::string sql;
  std::string head;
};

// The shipped histories do not change while the tests run: each is read once.
const Baseline& baseline(std::string_view family) {
  // Map elements do not move when others are added, so returned references stay valid for the
  // whole run.
  static std::map<std::string, Baseline, std::less<>> cache;
  if (const auto it = cache.find(family); it != cache.end()) return it->second;
  const auto script = history(family);
  const auto heads = script.get_heads();
  if (heads.size() != 1) throw std::runtime_error("test database: the history has no single head");
  // The baseline is the revision without a parent.
  for (const auto* revision : script.walk_revisions()) {
    if (!revision->down_revision.empty()) continue;
    // The shared history holds one text per family: for a family named x the key is upgrade_sql_x.
    const std::string name = is_catalog(family) ? "upgrade_sql" : "upgrade_sql_" + std::string(family);
    const auto it = revision->texts.find(name);
    if (it == revision->texts.end()) throw std::runtime_error("test database: no " + name);
    return cache.emplace(std::string(family), Baseline{it->second, heads.front()}).first->second;
  }
  throw std::runtime_error("test database: no baseline");
}

}  // namespace

std::string baseline_sql(std::string_view family) { return baseline(family).sql; }

std::string head_revision(std::string_view family) { return baseline(family).head; }

std::string retired_revision(std::string_view family) {
  // Takes the first listed revision, so the family's policy must name at least one.
  return *si::schema_policy_for(family).known_unsupported_revisions.begin();
}

void make_family_database(const std::string& path, std::string_view family, DatabaseState state) {
  // Opening with the create flag would accept an existing file and run the script on top of its
  // contents.
  if (fs::lstat_if_exists(path)) throw std::runtime_error("test database: " + path + " exists");
  switch (state) {
    case DatabaseState::current:
      with_database(path, baseline_sql(family) + stamp(head_revision(family)));
      return;
    case DatabaseState::legacy:
      with_database(path, baseline_sql(family) + stamp(retired_revision(family)));
      return;
    case DatabaseState::future:
      with_database(path, baseline_sql(family) + stamp("ffffffffffff"));
      return;
    case DatabaseState::unstamped:
      with_database(path, baseline_sql(family));
      return;
    case DatabaseState::wrong_domain: {
      // The catalog gets the inventory's database and other families get the catalog's, so schema
      // and stamp agree with each other but not with the requested family.
      const std::string_view other =
          is_catalog(family) ? core::definitions::COMPONENT_INVENTORY : core::definitions::COMPONENT_CATALOG;
      with_database(path, baseline_sql(other) + stamp(head_revision(other)));
      return;
    }
    case DatabaseState::corrupt:
      // SQLite looks for its header string in the first 16 bytes, and here they are all x.
      fs::write_file(path, std::string(4096, 'x'));
      return;
    case DatabaseState::empty:
      // SQLite itself accepts a file of zero length as a database without tables, which makes this
      // a different case from corrupt.
      fs::write_file(path, "");
      return;
  }
}

void touch_database(const std::string& path) {
  // The table is created once, but every call inserts another row, so repeated calls keep changing
  // the file.
  with_database(path, "CREATE TABLE IF NOT EXISTS later_change (x INTEGER); INSERT INTO later_change VALUES (1);");
}

}  // namespace vxl_test
