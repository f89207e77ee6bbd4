// The migration configurations of the desktop databases and of the catalog.

#include <gtest/gtest.h>

#include <string>

#include "core/database/alembic/config.hpp"
#include "core/database/engine.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "vxl_shared/component_catalog/migrations/config.hpp"

namespace {

namespace fs = core::platform::fs;
namespace catalog = vxl_shared::component_catalog::migrations;
using core::database::alembic::get_alembic_config;

// Appends the parts one at a time to the directory of the running executable, so the expected
// script locations follow the test binary and take their separators from the same fs::join on each
// platform.
std::string beside_program(std::initializer_list<const char*> parts) {
  std::string path = fs::executable_directory();
  for (const char* part : parts) path = fs::join(path, part);
  return path;
}

TEST(DesktopAlembicConfig, LocatesTheHistoryAndNamesTheDatabase) {
  // The first member names the database, the second is its file. The name serves twice: as the
  // value of "databases" and as the section that holds the URL.
  const auto config = get_alembic_config({"ComponentInventory", "schema-inspection.db"});
  EXPECT_EQ(config.get_main_option("script_location"), beside_program({"core", "database", "alembic"}));
  EXPECT_EQ(config.get_main_option("sourceless"), "false");
  EXPECT_EQ(config.get_main_option("databases"), "ComponentInventory");
  EXPECT_EQ(config.get_section_option("ComponentInventory", "sqlalchemy.url"), "sqlite:///schema-inspection.db");
  // The URL sits only in the database's own section; a reader of the main section finds none.
  EXPECT_EQ(config.get_main_option("sqlalchemy.url"), std::nullopt);
  // Building a configuration must not open the database, since SQLite would create the missing
  // file as a side effect.
  EXPECT_FALSE(fs::stat_if_exists("schema-inspection.db"));

  const auto arrow = get_alembic_config({"ArrowInventory", "schema-inspection.db"});
  // Both desktop databases share one script directory and differ only in name and section.
  EXPECT_EQ(arrow.get_main_option("script_location"), config.get_main_option("script_location"));
  EXPECT_EQ(arrow.get_main_option("databases"), "ArrowInventory");
  EXPECT_EQ(arrow.get_section_option("ComponentInventory", "sqlalchemy.url"), std::nullopt);
}

TEST(CatalogAlembicConfig, LocatesTheHistoryWithTheUrlUnchanged) {
  const auto config = catalog::get_alembic_config("schema-inspection.db");
  EXPECT_EQ(config.get_main_option("script_location"),
            beside_program({"vxl_shared", "component_catalog", "migrations"}));
  EXPECT_EQ(config.get_main_option("sourceless"), "true");
  // The catalog does the reverse of the desktop form: its URL is in the main section and
  // "databases" stays unset.
  EXPECT_EQ(config.get_main_option("sqlalchemy.url"), "sqlite:///schema-inspection.db");
  EXPECT_EQ(config.get_main_option("databases"), std::nullopt);
  EXPECT_EQ(catalog::get_alembic_config("D:\\data\\c.db").get_main_option("sqlalchemy.url"),
            "sqlite:///D:\\data\\c.db");
}

TEST(SqliteUrl, PathAndTextForms) {
  using core::database::engine::sqlite_url;
  using core::database::engine::sqlite_url_of_text;
  EXPECT_EQ(sqlite_url("data/inventory.db", false), "sqlite:///data/inventory.db");
  EXPECT_EQ(sqlite_url("data/inventory.db", true),
            "sqlite:///file:data/inventory.db?mode=ro&cached=shared&uri=true");
  // The text form keeps backslashes on every platform, whereas the path form below turns them into
  // slashes on Windows.
  EXPECT_EQ(sqlite_url_of_text("D:\\data\\inventory.db", false), "sqlite:///D:\\data\\inventory.db");
#ifdef _WIN32
  EXPECT_EQ(sqlite_url("D:\\data\\inventory.db", false), "sqlite:///D:/data/inventory.db");
#else
  EXPECT_EQ(sqlite_url("dir\\x.db", false), "sqlite:///dir\\x.db");  // "\" is no separator here
#endif
}

TEST(AlembicConfigs, RefuseAPercentThatIsNoInterpolation) {
  struct Row {
    std::string path;
    std::string message;
  };
  for (const Row& row : {Row{"D:/data/50%/inventory.db",
                             "invalid interpolation syntax in 'sqlite:///D:/data/50%/inventory.db' at position 20"},
                         Row{"a%%b.db", "invalid interpolation syntax in 'sqlite:///a%%b.db' at position 11"},
                         Row{"%(here)s.db", "invalid interpolation syntax in 'sqlite:///%(here)s.db' at position 10"}}) {
    try {
      get_alembic_config({"ArrowInventory", row.path});
      // FAIL returns from the test, so the first path that is wrongly accepted ends the loop.
      FAIL() << row.path;
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), row.message);
    }
    try {
      catalog::get_alembic_config(row.path);
      FAIL() << row.path;
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), row.message);
    }
  }
}

}  // namespace
