// Declarations and their DDL: the six catalog-shaped declarations make the
// very schema the shipped baseline makes, and the naming convention names
// what is declared without a name.

#include <gtest/gtest.h>

#include <set>

#include "support/record_catalog.hpp"
#include "core/database/records/errors.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace core::database::records;
using records_test::MasterRow;

// Builds one database from the declarations and one from the baseline script, then compares their
// schema rows pair by pair, so a difference in the stored text of any declared table or index
// shows up.
TEST(RecordSchema, DeclarationsMakeTheBaselineSchema) {
  test_support::ScratchDir dir;
  const std::string declared = dir.path("declared.db");
  const std::string baseline = dir.path("baseline.db");
  records_test::create_from_declarations(declared);
  records_test::run_script(baseline, records_test::baseline_upgrade_sql());

  // The declared names filter the baseline's rows below; tables that only the script makes are
  // left out of the comparison. The count of six catches a lost declaration, which would otherwise
  // just narrow the filter.
  std::set<std::string> tables;
  for (const Table* t : records_test::catalog().metadata().tables()) tables.insert(t->name());
  ASSERT_EQ(tables.size(), 6u);

  const auto mine = records_test::master_rows(declared);
  std::vector<MasterRow> theirs;
  for (const auto& row : records_test::master_rows(baseline))
    if (tables.count(row.tbl_name)) theirs.push_back(row);
  // The loop pairs rows by position, so equal lengths have to hold before `theirs[i]` may be read.
  ASSERT_EQ(mine.size(), theirs.size());
  std::size_t autoindexes = 0;
  for (std::size_t i = 0; i < mine.size(); ++i) {
    SCOPED_TRACE(mine[i].name);
    EXPECT_EQ(mine[i], theirs[i]);
    // SQLite keeps no SQL text for the indexes it makes itself for UNIQUE and key constraints;
    // such rows carry the `<NULL>` marker here.
    if (mine[i].sql == "<NULL>") ++autoindexes;
  }
  EXPECT_GT(autoindexes, 0u);  // the UNIQUE constraints' and keys' own indexes are compared too
}

// Names are built from the table and its columns: the foreign key on `mfr_uid` of `model`,
// referring to `manufacturer`, becomes `fk_model_mfr_uid_manufacturer`.
TEST(RecordSchema, ConventionNamesWhatIsDeclaredWithoutAName) {
  const Table* model = records_test::catalog().metadata().find_table("model");
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->primary_key_name(), "pk_model");
  ASSERT_EQ(model->unique_constraints().size(), 2u);
  EXPECT_EQ(model->unique_constraints()[0].name, "uq_model_component_type_mfr_uid_normalized_model");
  ASSERT_EQ(model->foreign_keys().size(), 1u);
  EXPECT_EQ(model->foreign_keys()[0].name, "fk_model_mfr_uid_manufacturer");
  const Table* link = records_test::catalog().metadata().find_table("community_link");
  EXPECT_EQ(link->primary_key_name(), "pk_community_link");
  // Insert defaults are applied by the record layer when it writes a row, so they must not leak
  // into the DDL as DEFAULT clauses.
  EXPECT_EQ(link->create_sql().find("DEFAULT"), std::string::npos);
}

TEST(RecordSchema, ACheckWithoutANameIsRefusedUnderTheConvention) {
  // Only the template for checks is set. It needs a constraint name to fill in, so a check without
  // one cannot be named and `add_table` throws.
  Metadata md(NamingConvention{"", "", "ck_%(table_name)s_%(constraint_name)s", "", ""});
  EXPECT_THROW(md.add_table("t", {{.name = "a", .type = types::integer()}}, {CheckConstraint{"a > 0"}}),
               ArgumentError);
  // The given name is a part, not the whole: `positive` on table `u` goes through the template and
  // comes out as `ck_u_positive`.
  const Table& t = md.add_table("u", {{.name = "a", .type = types::integer()}}, {CheckConstraint{"a > 0", "positive"}});
  EXPECT_EQ(t.create_sql(), "CREATE TABLE u (\n    a INTEGER,\n    CONSTRAINT ck_u_positive CHECK (a > 0)\n)");
  // Without a convention, names stay as declared.
  Metadata plain;
  const Table& v = plain.add_table("v", {{.name = "id", .type = types::integer(), .primary_key = true}},
                                   {CheckConstraint{"id > 0"}});
  EXPECT_EQ(v.create_sql(), "CREATE TABLE v (\n    id INTEGER NOT NULL,\n    PRIMARY KEY (id),\n    CHECK (id > 0)\n)");
}

// `FletchSpec` is stored in two tables, `spec_base` and `fletch_spec`. The test pins which table
// each attribute is read from, the order of the columns and what the kind takes over from its
// base.
TEST(RecordSchema, IntrospectionOfAJoinedChild) {
  const Mapper& fletch = records_test::mapper("FletchSpec");
  const auto cols = fletch.columns();
  std::vector<std::string> keys, tables;
  for (const auto& c : cols) keys.push_back(c.key), tables.push_back(c.table);
  EXPECT_EQ(keys, (std::vector<std::string>{"mdl_uid", "component_type", "deleted_at", "updated_at", "uid", "length_in",
                                            "weight_gr", "center_of_gravity_in"}));
  // Reads and conditions of mdl_uid use the base's column; uid the kind's.
  EXPECT_EQ(tables[0], "spec_base");
  EXPECT_EQ(tables[4], "fletch_spec");
  EXPECT_EQ(fletch.inherits(), &records_test::mapper("SpecBase"));
  ASSERT_EQ(fletch.primary_key().size(), 1u);
  EXPECT_EQ(fletch.primary_key()[0]->key, "uid");
  EXPECT_EQ(fletch.unique_constraints(), (std::vector<std::vector<std::string>>{{"mdl_uid", "weight_gr"}}));
  EXPECT_TRUE(records_test::mapper("FrontCollarSpec").unique_constraints().size() == 1);  // the partial index is none

  const Mapper& model = records_test::mapper("Model");
  // Index 1 is read next, so the count is asserted, not merely expected.
  ASSERT_EQ(model.relationships().size(), 2u);
  const Relationship& variants = *model.relationships()[1];
  EXPECT_EQ(variants.key, "variants");
  EXPECT_TRUE(variants.uselist);
  EXPECT_STREQ(direction_name(variants.direction), "ONETOMANY");
  EXPECT_EQ(variants.target, &records_test::mapper("SpecBase"));
  // The pair runs from the side that holds the relationship to the far side: `model.uid` is local,
  // `spec_base.mdl_uid` remote.
  ASSERT_EQ(variants.local_remote_pairs.size(), 1u);
  EXPECT_EQ(variants.local_remote_pairs[0].first.column().name, "uid");
  EXPECT_EQ(variants.local_remote_pairs[0].second.table->name(), "spec_base");
  EXPECT_EQ(variants.local_remote_pairs[0].second.column().name, "mdl_uid");
  EXPECT_STREQ(direction_name(model.relationships()[0]->direction), "MANYTOONE");
  // A kind inherits the base's relationship.
  EXPECT_EQ(fletch.find_relationship("model"), records_test::mapper("SpecBase").find_relationship("model"));
  // Relationships and plain columns both count as mapped attributes; a name that is neither does
  // not.
  EXPECT_TRUE(model.has_mapped_attribute("variants"));
  EXPECT_TRUE(model.has_mapped_attribute("mfr_uid"));
  EXPECT_FALSE(model.has_mapped_attribute("dto"));
}

// Setting `name` also derives `normalized_name`, trimmed and in lower case. Keywords are applied
// in order, so the later one wins: `direct` stays when it comes after the name and is replaced by
// `example maker` when it comes before.
TEST(RecordSchema, KeywordConstructionInTheGivenOrder) {
  const Mapper& m = records_test::mapper("Manufacturer");
  auto r = Record::make(m, {{"name", std::string("  Example Maker ")}, {"normalized_name", std::string("direct")}});
  EXPECT_EQ(std::get<std::string>(r->get("normalized_name")), "direct");
  auto s = Record::make(m, {{"normalized_name", std::string("direct")}, {"name", std::string("  Example Maker ")}});
  EXPECT_EQ(std::get<std::string>(s->get("normalized_name")), "example maker");
  try {
    Record::make(m, {{"nmae", std::string("x")}});
    FAIL();
  } catch (const core::utils::TypeError& e) {
    EXPECT_STREQ(e.what(), "'nmae' is an invalid keyword argument for Manufacturer");
  }
  // A new record of a kind carries its identity; a base record none.
  auto f = Record::make(records_test::mapper("FletchSpec"));
  EXPECT_EQ(std::get<std::string>(f->get("component_type")), "fletching");
  EXPECT_TRUE(is_none(Record::make(records_test::mapper("SpecBase"))->get("component_type")));
}

}  // namespace
