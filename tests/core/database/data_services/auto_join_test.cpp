/*
 * Builds join statements over lists of mapped classes, runs them in the fixture's session and
 * flattens the rows into dictionaries keyed "Class.column". The same list goes to
 * build_auto_join_stmt and to flatten_row, because the elements of a row are matched to the
 * classes by position. The seeded rows leave gaps in the chain, so inner and outer joins give
 * different row counts. The lookups for a relationship and for an inheritance condition are also
 * called directly.
 */
#include "core/database/data_services/auto_join.hpp"

#include <gtest/gtest.h>

#include "svc_fixture.hpp"

namespace aj = core::database::data_services::auto_join;
namespace dx = core::database::data_services::db_exceptions;
using namespace svc_test;

namespace {

class Joins : public SvcFile {
 protected:
  void SetUp() override {
    SvcFile::SetUp();
    // Only alpha 1 has betas and only beta 10 has a gamma, so the inner join keeps one chain and
    // the outer join adds two incomplete ones.
    sql("INSERT INTO alpha (id, a) VALUES (1, 'a1'), (2, 'a2')");
    sql("INSERT INTO beta (id, alpha_id, b) VALUES (10, 1, 'b10'), (11, 1, 'b11')");
    sql("INSERT INTO gamma (id, beta_id, g) VALUES (100, 10, 'g100')");
    // Item 1 has a row in both tables, item 2 in the base table only.
    sql("INSERT INTO item (id, kind, title) VALUES (1, 'gear', 'cog'), (2, 'item', 'plain')");
    sql("INSERT INTO gear (id, size) VALUES (1, 12)");
  }
  std::vector<const rec::Mapper*> models(std::initializer_list<const char*> names) {
    std::vector<const rec::Mapper*> out;
    for (const char* n : names) out.push_back(&M(n));
    return out;
  }
};

}  // namespace

TEST_F(Joins, ThreeClassesTakeTwoPassesInnerAndOuter) {
  // Gamma stands before Beta but can be joined only through it, so it has to wait until Beta is
  // in. The flattened keys still follow this list, not the order of joining.
  const auto ms = models({"Alpha", "Gamma", "Beta"});
  const auto inner = session_->execute(aj::build_auto_join_stmt(ms, false));
  const auto outer = session_->execute(aj::build_auto_join_stmt(ms, true));
  EXPECT_EQ(inner.rows().size(), 1u);
  EXPECT_EQ(outer.rows().size(), 3u);  // a1-b10-g100, a1-b11-(none), a2-(none)-(none)
  const value::Dict flat = aj::flatten_row(ms, inner.rows().front(), std::nullopt);
  EXPECT_EQ(value::repr(value::Value::dict(flat)),
            "{'Alpha.id': 1, 'Alpha.a': 'a1', 'Gamma.id': 100, 'Gamma.beta_id': 10, 'Gamma.g': 'g100', "
            "'Beta.id': 10, 'Beta.alpha_id': 1, 'Beta.b': 'b10'}");
  int misses = 0;
  for (const auto& row : outer.rows()) {
    // The filter picks keys by "Class.column". A class without a record still gives its key, with
    // None, so each row has two entries.
    const value::Dict f = aj::flatten_row(ms, row, std::set<std::string>{"Gamma.g", "Alpha.a"});
    EXPECT_EQ(f.size(), 2u);
    if (f.find("Gamma.g")->is_none()) ++misses;
  }
  EXPECT_EQ(misses, 2);
  // An empty set selects nothing, while nullopt selects every column.
  EXPECT_TRUE(aj::flatten_row(ms, inner.rows().front(), std::set<std::string>{}).empty());
  // Fewer elements than classes: the others are left out.
  EXPECT_EQ(aj::flatten_row(ms, std::vector<rec::RecordPtr>{inner.rows().front().front().record}, std::nullopt).size(), 2u);
}

TEST_F(Joins, SingleClassAndNoPath) {
  EXPECT_EQ(session_->execute(aj::build_auto_join_stmt(models({"Alpha"}), false)).rows().size(), 2u);
  try {
    // The first class is the starting point, so only Tag is reported as unreachable.
    aj::build_auto_join_stmt(models({"Maker", "Tag"}), false);
    ADD_FAILURE();
  } catch (const dx::ValidationError& e) {
    EXPECT_EQ(e.message(), "Cannot auto-join all models; no relationship path found for: ['Tag']");
  }
  // Tag has no relationship to Beta, so the search goes on to Alpha and returns it as the source.
  auto [from, rel] = aj::find_join_relationship(models({"Tag", "Alpha"}), M("Beta"));
  EXPECT_EQ(from, &M("Alpha"));
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->key, "betas");
  // Gamma reaches Alpha only through Beta, and only direct relationships count. Without one the
  // first class comes back with a null relationship, so a caller must test the second member.
  auto [first, none] = aj::find_join_relationship(models({"Gamma"}), M("Alpha"));
  EXPECT_EQ(first, &M("Gamma"));
  EXPECT_EQ(none, nullptr);
}

TEST_F(Joins, InheritanceEitherWay) {
  EXPECT_TRUE(aj::maybe_inheritance_onclause(M("Item"), M("Gear")).has_value());
  EXPECT_TRUE(aj::maybe_inheritance_onclause(M("Gear"), M("Item")).has_value());
  EXPECT_FALSE(aj::maybe_inheritance_onclause(M("Item"), M("Alpha")).has_value());
  for (bool outer : {false, true}) {
    SCOPED_TRACE(outer);
    const auto ms = models({"Item", "Gear"});
    const auto result = session_->execute(aj::build_auto_join_stmt(ms, outer));
    ASSERT_EQ(result.rows().size(), outer ? 2u : 1u);
    const value::Dict flat = aj::flatten_row(ms, result.rows().front(), std::set<std::string>{"Item.title", "Gear.size"});
    EXPECT_EQ(value::repr(value::Value::dict(flat)), "{'Item.title': 'cog', 'Gear.size': 12}");
    // Starting from Gear, the outer join also gives one row: the plain item has no gear row to be
    // kept on the left side.
    const auto back = session_->execute(aj::build_auto_join_stmt(models({"Gear", "Item"}), outer));
    EXPECT_EQ(back.rows().size(), 1u);
  }
}
