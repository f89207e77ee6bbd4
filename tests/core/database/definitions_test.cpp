/*
 * Pins the program version text, the tables each database family requires and the rules by which
 * two DbAttributes are equal. No database is opened.
 */
#include "core/database/definitions.hpp"

#include <gtest/gtest.h>

#include "core/database/dtos.hpp"
#include "core/definitions.hpp"

namespace {

TEST(Definitions, ProgramVersionIsFixedAtBuild) {
  EXPECT_EQ(core::definitions::get_program_version(), "2.1.0");
  // Equal addresses show that both calls refer to one object and not to fresh copies.
  EXPECT_EQ(&core::definitions::get_program_version(), &core::definitions::get_program_version());
}

TEST(Definitions, RequiredTablesPerFamilyInFamilyOrder) {
  const auto& tables = core::database::definitions::REQUIRED_TABLES_BY_FAMILY();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].first, "ComponentCatalog");
  EXPECT_EQ(tables[2].second,
            (core::database::definitions::TableSet{"component_snapshot", "arrow_set", "arrow"}));
  // An unknown family gives a null pointer, not an exception, so a caller must test the result
  // before using it.
  EXPECT_EQ(core::database::definitions::required_tables_for("Nope"), nullptr);
}

TEST(DbAttributes, PathsCompareAsThePlatformDoes) {
  using core::database::dtos::DbAttributes;
  const DbAttributes lower{"ArrowInventory", "C:/Data/arrow.db"};
  const DbAttributes upper{"ArrowInventory", "c:\\data\\ARROW.DB"};
#ifdef _WIN32
  // Letter case and slash direction do not count on Windows. Equal values must also hash alike, or
  // a hashed container could hold both.
  EXPECT_EQ(lower, upper);
  EXPECT_EQ(core::database::dtos::DbAttributesHash{}(lower),
            core::database::dtos::DbAttributesHash{}(upper));
#else
  EXPECT_NE(lower, upper);
#endif
  EXPECT_NE(lower, (DbAttributes{"ComponentInventory", "C:/Data/arrow.db"}));
  EXPECT_EQ(lower, (DbAttributes{"ArrowInventory", "C:/Data/arrow.db"}));
}

}  // namespace
