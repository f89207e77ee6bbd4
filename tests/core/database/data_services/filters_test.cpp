/*
 * Runs filter specs and order lists against a real SQLite table of four rows and compares the ids
 * that come back, so the meaning of each operator is tested and not only its SQL text. The specs
 * and their expected ids or error messages come from the shared JSON fixture. Where a filter
 * should change nothing, or two spellings should mean the same, the compiled SQL is compared
 * instead. The last test regenerates the fixture with Python, when one is found, to show that the
 * stored file is still what the generator produces.
 */
#include "core/database/data_services/filters.hpp"

#include <gtest/gtest.h>

#include "core/database/data_services/fixture.hpp"
#include "core/database/sqlite.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"
#include "support/widget_records.hpp"

namespace flt = core::database::data_services::filters;
namespace dx = core::database::data_services::db_exceptions;
namespace rec = core::database::records;
namespace sqlite = core::database::sqlite;
namespace value = core::utils::value;
using data_services_test::decode;
using data_services_test::section;

namespace {

// widget rows 1 'a', 2 'B', 3 NULL, 4 ''.
class FilterRows : public ::testing::Test {
 protected:
  // The rows are inserted through a connection local to this method. The session under test gets a
  // second one, which is held in a member because the session refers to it for the whole test.
  void SetUp() override {
    widget_test::create_tables(path_);
    sqlite::Connection c(path_, sqlite::OpenMode::read_write);
    c.execute("INSERT INTO widget (id, name) VALUES (1, 'a'), (2, 'B'), (3, NULL), (4, '')");
    connection_ = std::make_unique<sqlite::Connection>(path_, sqlite::OpenMode::read_write);
    session_ = std::make_unique<rec::Session>(*connection_);
  }

  // Keeps the order in which the statement returns rows, so the same helper serves the ordering
  // tests. An id that is not a 64-bit integer makes std::get throw.
  std::vector<std::int64_t> ids(const rec::Select& stmt) {
    std::vector<std::int64_t> out;
    for (const auto& r : session_->scalars(stmt)) out.push_back(std::get<std::int64_t>(r->get("id")));
    return out;
  }

  const rec::Mapper& widget_ = widget_test::mapper("Widget");
  // Order matters here: path_ is built from dir_, and session_ comes after connection_ so that it
  // is destroyed before the connection it uses.
  test_support::ScratchDir dir_;
  std::string path_ = dir_.path("filters.db");
  std::unique_ptr<sqlite::Connection> connection_;
  std::unique_ptr<rec::Session> session_;
};

// A spec is stored as a list of [key, value] pairs. Values pass through decode so that tuples and
// sets, which JSON lacks, reach the filters as such; keys are used as they stand.
value::Dict spec_of(const value::Value& pairs) {
  value::Dict spec;
  for (const auto& p : pairs.as_sequence()) spec.set(p.as_sequence()[0], decode(p.as_sequence()[1]));
  return spec;
}

}  // namespace

TEST_F(FilterRows, RowsPerOperatorAndRefusals) {
  // Ordering by id makes the result comparable with the fixture's id list, since SQL promises no
  // order without it.
  const rec::Select all = rec::Select::records(widget_).order_by({rec::column(widget_, "id")});
  for (const auto& c : section("filters").as_sequence()) {
    const auto& d = c.as_dict();
    const value::Dict spec = spec_of(*d.find("spec"));
    SCOPED_TRACE(value::repr(value::Value::dict(spec)));
    // A case has either "ids" or "error". Having no "ids" means that the spec must be refused.
    if (const value::Value* expected = d.find("ids")) {
      std::vector<std::int64_t> want;
      for (const auto& i : expected->as_sequence()) want.push_back(i.as_int());
      EXPECT_EQ(ids(flt::apply_filters(all, widget_, spec)), want);
    } else {
      try {
        (void)flt::apply_filters(all, widget_, spec);
        ADD_FAILURE() << "no refusal";
      } catch (const dx::ValidationError& e) {
        EXPECT_EQ(e.message(), d.find("error")->as_text());
      }
    }
  }
}

TEST_F(FilterRows, StatementsAndModes) {
  const rec::Select all = rec::Select::records(widget_);
  const auto sql = [](const rec::Select& s) { return s.compile().sql; };
  // Nothing to apply: the statement as given.
  EXPECT_EQ(sql(flt::apply_filters(all, widget_, {})), sql(all));
  // The unknown name "nope" raises nothing here, because an empty text value is skipped before its
  // column name matters.
  EXPECT_EQ(sql(flt::apply_filters(all, widget_, {{"name", ""}, {"nope", ""}})), sql(all));
  // The same IN from a bare name with a list and from "__in".
  EXPECT_EQ(sql(flt::apply_filters(all, widget_, {{"name", value::Value::list({"a"})}})),
            sql(flt::apply_filters(all, widget_, {{"name__in", value::Value::list({"a"})}})));
  // The lookups of writes compare "" instead of skipping it.
  using flt::detail::EmptyText;
  // Only row 4 holds the empty string. Row 3 is NULL, which SQL equality does not match, so it
  // stays out.
  EXPECT_EQ(ids(flt::detail::apply_filters(all, widget_, {{"name", ""}}, std::nullopt, EmptyText::match)),
            (std::vector<std::int64_t>{4}));
  // Named classes: the primary class is not added to them.
  const rec::Mapper& gadget = widget_test::mapper("Gadget");
  const std::vector<const rec::Mapper*> only_gadget{&gadget};
  // With only Gadget named, the "Widget." prefix is refused even though Widget is the primary
  // class. The bare name in the next check still resolves on Widget.
  EXPECT_THROW((void)flt::apply_filters(all, widget_, {{"Widget.name", "a"}}, only_gadget), dx::ValidationError);
  EXPECT_EQ(ids(flt::apply_filters(all, widget_, {{"name", "a"}}, only_gadget)), (std::vector<std::int64_t>{1}));
  // A value no column holds, and a relationship.
  EXPECT_THROW((void)flt::apply_filters(all, widget_, {{"name__gt", value::Value::list({})}}), core::utils::TypeError);
  EXPECT_THROW((void)flt::apply_filters(rec::Select::records(gadget), gadget, {{"widget", 1}}),
               core::utils::NotImplementedError);
}

TEST_F(FilterRows, Ordering) {
  // The inserted rows set no qty, so rows 1 and 2 tie on it in the mixed case below and "-id"
  // decides, giving 2 and then 1.
  const rec::Select all = rec::Select::records(widget_);
  using Items = std::vector<flt::OrderItem>;
  // SQLite puts NULL first, then the empty string, then compares bytes, where 'B' comes before
  // 'a': rows 3, 4, 2, 1. The descending case is the exact reverse.
  EXPECT_EQ(ids(flt::apply_order_by(all, widget_, Items{std::string("name")})), (std::vector<std::int64_t>{3, 4, 2, 1}));
  EXPECT_EQ(ids(flt::apply_order_by(all, widget_, Items{std::string("-name")})), (std::vector<std::int64_t>{1, 2, 4, 3}));
  // Attribute objects are taken as they are, in list order with names.
  EXPECT_EQ(ids(flt::apply_order_by(all.where(rec::column(widget_, "id") < rec::Datum(std::int64_t{3})), widget_,
                                    Items{rec::column(widget_, "qty"), std::string("-id")})),
            (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(flt::apply_order_by(all, widget_, Items{}).compile().sql, all.compile().sql);
  // One leading minus is taken as the direction and the rest is the column name. So "-" leaves an
  // empty name, and "--name" looks for a column called "-name".
  for (const auto& [name, message] : {std::pair{"-", "Unknown column: Widget."}, {"--name", "Unknown column: Widget.-name"},
                                      {"nope", "Unknown column: Widget.nope"}}) {
    try {
      (void)flt::apply_order_by(all, widget_, Items{std::string(name)});
      ADD_FAILURE() << name;
    } catch (const dx::ValidationError& e) {
      EXPECT_EQ(e.message(), message);
    }
  }
}

TEST(FilterTypes, PrintedTypeNames) {
  const std::pair<const char*, value::Value> kinds[] = {
      {"set", value::Value::set({})}, {"frozenset", value::Value::frozenset({})}, {"str", ""}, {"int", 1},
      {"bool", true}, {"float", 1.5}, {"NoneType", value::Value()}, {"bytes", value::Value::bytes("")},
      {"dict", value::Value::dict({})},
  };
  // Each name in the table above needs an entry of the same name in this section. The UUID is
  // checked against a literal instead.
  const auto& expected = section("type_reprs").as_dict();
  for (const auto& [name, v] : kinds) EXPECT_EQ(flt::type_repr(v), expected.find(name)->as_text()) << name;
  EXPECT_EQ(flt::type_repr(value::Value(core::utils::uuid::Uuid{})), "<class 'uuid.UUID'>");
}

TEST(FilterTypes, FixtureMatchesLivePython) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  // The text returned by the generator must equal the stored file exactly. Editing the fixture by
  // hand, or changing the generator without writing the file again, fails here.
  const std::string live = vxl_test::run_python311(
      core::platform::fs::read_file(std::string(VXL_SOURCE_DIR) + "/tools/gen_data_services_fixtures.py"), {"-"});
  EXPECT_EQ(live, core::platform::fs::read_file(data_services_test::fixture_path()));
}
