// NAMING through the record layer: tables declared like the catalog's
// manufacturer and model make the shipped baseline's very objects; check,
// key and explicit names; a nameless check stops the build.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/database/dtos.hpp"
#include "core/database/records.hpp"
#include "support/record_catalog.hpp"
#include "support/scratch_dir.hpp"
#include "support/shared_records.hpp"
#include "vxl_shared/core/database/interfaces.hpp"
#include "vxl_shared/core/database/naming_conventions.hpp"

namespace {

namespace rec = core::database::records;
using vxl_shared::core::database::naming_conventions::NAMING;
using vxl_shared::core::database::naming_conventions::naming_convention;

// Checks that one table of name templates gives constraints and indexes the names used in the
// shipped schema. The templates are compared first as plain text, then through tables declared in
// the test support and matched row by row against a database built by the baseline script, and
// last on tables added to a separate metadata object. The closing static assertions are
// independent of the naming: they check at compile time which structs satisfy a structural
// interface.
TEST(Naming, TheFiveTemplatesInOrder) {
  // Checked at compile time, which also keeps the fixed indexes and the loop below inside the
  // array.
  static_assert(NAMING.size() == 5);
  static_assert(NAMING[0].key == "ix" && NAMING[4].key == "pk");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ix", "ix_%(table_name)s_%(column_0_N_name)s"},
      {"uq", "uq_%(table_name)s_%(column_0_N_name)s"},
      {"ck", "ck_%(table_name)s_%(constraint_name)s"},
      {"fk", "fk_%(table_name)s_%(column_0_N_name)s_%(referred_table_name)s"},
      {"pk", "pk_%(table_name)s"},
  };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(NAMING[i].key, expected[i].first);
    EXPECT_EQ(NAMING[i].templ, expected[i].second);
  }
}

TEST(Naming, ManufacturerAndModelAsTheShippedBaseline) {
  test_support::ScratchDir dir;
  const std::string declared = dir.path("declared.db");
  const std::string baseline = dir.path("baseline.db");
  shared_records::create_file(declared);
  records_test::run_script(baseline, records_test::baseline_upgrade_sql());
  const std::set<std::string> tables = {"manufacturer", "model"};
  std::vector<records_test::MasterRow> mine, theirs;
  // Index rows carry the name of their table in tbl_name, so this filter keeps the indexes along
  // with the two tables.
  for (const auto& row : records_test::master_rows(declared))
    if (tables.count(row.tbl_name)) mine.push_back(row);
  for (const auto& row : records_test::master_rows(baseline))
    if (tables.count(row.tbl_name)) theirs.push_back(row);
  // Has to be fatal, because the loop indexes both lists with one counter.
  ASSERT_EQ(mine.size(), theirs.size());
  for (std::size_t i = 0; i < mine.size(); ++i) {
    SCOPED_TRACE(mine[i].name);
    // Rows are paired by position, so a difference in order fails just as a difference in content
    // does.
    EXPECT_EQ(mine[i], theirs[i]);
  }
  std::set<std::string> names;
  for (const auto& row : mine) names.insert(row.name);
  for (const char* n : {"ix_manufacturer_updated_at_uid", "ix_manufacturer_deleted_at", "ix_model_deleted_at"})
    EXPECT_TRUE(names.count(n)) << n;
  const auto& model = *shared_records::registry().metadata().find_table("model");
  EXPECT_EQ(model.primary_key_name(), "pk_model");
  // The template joins the names of the constrained columns with underscores: component_type,
  // mfr_uid and normalized_model follow the table name model.
  EXPECT_EQ(model.unique_constraints().front().name, "uq_model_component_type_mfr_uid_normalized_model");
  // Built from the table model, its column mfr_uid and the referred table manufacturer, in that
  // order.
  EXPECT_EQ(model.foreign_keys().front().name, "fk_model_mfr_uid_manufacturer");
  // The width 13 is the length of point_adapter, the longest component type value. A longer value
  // would change this schema text.
  EXPECT_NE(model.create_sql().find("component_type VARCHAR(13) NOT NULL"), std::string::npos);
  const auto& manufacturer = *shared_records::registry().metadata().find_table("manufacturer");
  EXPECT_EQ(manufacturer.primary_key_name(), "pk_manufacturer");
  EXPECT_EQ(manufacturer.unique_constraints().front().name, "uq_manufacturer_normalized_name");
  // A key of two columns is named by its table; a joined child has no mixin columns.
  EXPECT_EQ(shared_records::registry().metadata().find_table("community_link")->primary_key_name(), "pk_community_link");
  const auto& fletch = *shared_records::registry().metadata().find_table("fletch_spec");
  EXPECT_FALSE(fletch.find_column("deleted_at"));
  EXPECT_FALSE(fletch.find_column("updated_at"));
  // The declaration gives a short check name, and the template adds the prefix and the table: ck_,
  // fletch_spec_, weight_non_negative.
  EXPECT_NE(fletch.create_sql().find("CONSTRAINT ck_fletch_spec_weight_non_negative CHECK (weight_gr >= 0)"),
            std::string::npos);
}

TEST(Naming, ChecksAreAlwaysTemplatedAndNeedANameExplicitNamesAreKept) {
  // A separate metadata object keeps these throwaway tables out of the shared registry.
  rec::Metadata metadata(naming_convention());
  // The three constraints show the two treatments of a given name: the check's is a part put into
  // the template, while the unique constraint's and the index's are final and kept as written.
  const auto& a = metadata.add_table(
      "front_collar_spec", {{.name = "id", .type = rec::types::integer(), .primary_key = true},
                            {.name = "weight_gr", .type = rec::types::integer()}},
      {rec::CheckConstraint{"weight_gr >= 0", "weight_non_negative"},
       rec::UniqueConstraint{{"weight_gr"}, "my_unique"}, rec::Index{{"id", "weight_gr"}, false, std::nullopt, "ix_spec_base_model_type"}});
  EXPECT_NE(a.create_sql().find("CONSTRAINT ck_front_collar_spec_weight_non_negative CHECK"), std::string::npos);
  EXPECT_NE(a.create_sql().find("CONSTRAINT my_unique UNIQUE (weight_gr)"), std::string::npos);
  EXPECT_EQ(a.indexes().front().name, "ix_spec_base_model_type");
  // The same short check name on a second table still gives a different full name, because the
  // table name is part of it.
  const auto& b = metadata.add_table("weight_spec", {{.name = "id", .type = rec::types::integer(), .primary_key = true}},
                                     {rec::CheckConstraint{"id >= 0", "weight_non_negative"}});
  EXPECT_NE(b.create_sql().find("CONSTRAINT ck_weight_spec_weight_non_negative CHECK"), std::string::npos);
  // Unique and key names can be derived from columns, but the check template needs a constraint
  // name. Without one the table is refused when it is added, before any SQL is made.
  EXPECT_THROW(metadata.add_table("bad", {{.name = "id", .type = rec::types::integer(), .primary_key = true}},
                                  {rec::CheckConstraint{"id >= 0"}}),
               rec::ArgumentError);
}

// A structural interface, met without declaring it.
struct Named {
  std::string db_name;
  std::filesystem::path db_path;
};
// Has no db_name member, so it must not satisfy the interface.
struct Nameless {
  std::string db_path;
};
static_assert(vxl_shared::core::database::interfaces::DbAttributesLike<core::database::dtos::DbAttributes>);
static_assert(vxl_shared::core::database::interfaces::DbAttributesLike<Named>);
// The negative case guards against a concept so loose that any struct would pass.
static_assert(!vxl_shared::core::database::interfaces::DbAttributesLike<Nameless>);

}  // namespace
