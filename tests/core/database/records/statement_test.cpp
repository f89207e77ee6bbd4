// Select statements: a table of conditions over a small fixture, statements
// as values, bound parameters, joins and result forms.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/database/records.hpp"
#include "core/database/sqlite.hpp"
#include "support/record_catalog.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace core::database::records;
namespace sqlite = core::database::sqlite;
namespace uu = core::utils::uuid;

// Text form of the uid given to the first row below. The uids of the second and fourth rows are
// generated at run time, so this is the one the lookups by value, by text and by bytes can name.
const char* const kUid1 = "0192a7f0-0000-7000-8000-000000000001";

// Builds the mapping once, on the first call, and returns the same object from then on. The
// statics are initialised in the order written, which the code needs because the registry is
// constructed from the metadata. They last until the program ends, so records and expressions made
// in any of the tests can keep referring to the mapper.
const Mapper& item() {
  static Metadata metadata;
  static Registry registry(metadata);
  static const Mapper& m = registry.map(Declaration{
      .class_name = "Item",
      .table = "item",
      .columns = {{.name = "id", .type = types::integer(), .primary_key = true},
                  {.name = "name", .type = types::string()},
                  {.name = "length_in", .type = records_test::scaled(10000)},
                  {.name = "uid", .type = records_test::uuid_blob()}},
  });
  return m;
}

// Gives each test its own database file holding the same four rows, with ids 1 to 4. Tests may
// therefore add rows without disturbing one another, and expected results can be written as plain
// id lists.
class RecordStatement : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.path("items.db");
    std::string ddl;
    // The table is created from the mapping's own metadata, so the schema and the mapper can't
    // drift apart. Each statement gets a semicolon because they are run together as one script.
    for (const auto& sql : item().registry().metadata().create_statements()) ddl += sql + ";";
    records_test::run_script(path_, ddl);
    connection_ = std::make_shared<sqlite::Connection>(path_, sqlite::OpenMode::read_write);
    session_ = std::make_unique<Session>(connection_);
    struct Row {
      Datum name, length, uid;
    };
    // The order matters: no id is given, so SQLite numbers the rows as they are inserted and the
    // expectations rely on 1, 2, 3, 4. Row 3 has none in every column but the id, to show how
    // conditions treat NULL. The capital B gives the case-insensitive match something to prove.
    const std::vector<Row> rows = {{std::string("a"), 28.5, records_test::uuid_from_text(kUid1)},
                                   {std::string("B"), 10.0, records_test::next_uuid()},
                                   {std::monostate{}, std::monostate{}, std::monostate{}},
                                   {std::string(""), 0.0, records_test::next_uuid()}};
    for (const auto& r : rows) session_->add(Record::make(item(), {{"name", r.name}, {"length_in", r.length}, {"uid", r.uid}}));
    session_->commit();
  }

  // Runs the condition through the session and returns the ids of the matching rows. Sorting by id
  // makes the result comparable, element by element, with an expected list, since SQL promises no
  // row order otherwise.
  std::vector<std::int64_t> ids(const Expr& condition) {
    Result r = session_->execute(Select::columns({column(item(), "id")}).where(condition).order_by({column(item(), "id")}));
    std::vector<std::int64_t> out;
    for (const auto& row : r.rows()) out.push_back(std::get<std::int64_t>(row[0].value));
    return out;
  }

  // Members are destroyed in reverse order, so the session goes first, then the fixture's hold on
  // the connection, and the directory with the database file last. Keep the directory declared
  // ahead of the other members.
  test_support::ScratchDir dir_;
  std::string path_;
  std::shared_ptr<sqlite::Connection> connection_;
  std::unique_ptr<Session> session_;
};

TEST_F(RecordStatement, Conditions) {
  const Expr name = column(item(), "name");
  const Expr length = column(item(), "length_in");
  const Expr uid = column(item(), "uid");
  // The same uid as 16 raw bytes, the form in which the blob is compared. With it the cases can
  // check that a uuid value, its text and its bytes all lead to the same row.
  std::string uid_bytes(16, '\0');
  const auto u1 = records_test::uuid_from_text(kUid1);
  for (std::size_t i = 0; i < 16; ++i) uid_bytes[i] = static_cast<char>(u1.bytes[i]);
  struct Case {
    const char* what;
    Expr condition;
    std::vector<std::int64_t> expected;
  };
  // Row 3 is the one to watch. In SQL a comparison with NULL is neither true nor false, so "ne"
  // and "not" both leave it out, and only the forms that become IS NULL can find it. For "scaled
  // gt", 9.9999 is 99999 in ten-thousandths, just below the 100000 of 10.0, so row 2 matches as
  // well as row 1. In "and", the name test leaves rows 1, 2 and 4, and a length under 20 then
  // drops row 1 with its 28.5.
  const std::vector<Case> cases = {
      {"eq", name == Datum(std::string("a")), {1}},
      {"eq none is IS NULL", name == Datum(), {3}},
      {"ne none is IS NOT NULL", name != Datum(), {1, 2, 4}},
      {"ne leaves NULL out", name != Datum(std::string("a")), {2, 4}},
      {"gt none matches nothing", name > Datum(), {}},
      {"eq empty text", name == Datum(std::string("")), {4}},
      {"in", name.in({std::string("a"), std::string("B")}), {1, 2}},
      {"empty in matches nothing", name.in({}), {}},
      {"like as given", name.like(std::string("a%")), {1}},
      {"ilike", name.ilike(std::string("b")), {2}},
      {"scaled: 28.5 binds 285000", length == Datum(28.5), {1}},
      {"scaled gt", length > Datum(9.9999), {1, 2}},
      {"uuid by value", uid == Datum(u1), {1}},
      {"uuid by text", uid == Datum(std::string(kUid1)), {1}},
      {"uuid by bytes", uid == Datum(Bytes{uid_bytes}), {1}},
      {"and", and_({name != Datum(), length < Datum(20.0)}), {2, 4}},
      {"or", or_({name == Datum(), length == Datum(0.0)}), {3, 4}},
      {"not", not_(name == Datum(std::string("a"))), {2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(c.condition), c.expected);
  }
  // Compiling without executing exposes the bound value itself: 28.5 times the scale of 10000 is
  // the integer 285000. A query result alone would not show in which form the value was bound.
  const auto compiled = Select::records(item()).where(length == Datum(28.5)).compile();
  ASSERT_EQ(compiled.parameters.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(compiled.parameters[0]), 285000);
  // Both the column and the pattern are lowered, which is why the pattern "b" finds the stored "B"
  // in the table of cases.
  EXPECT_EQ(Select::records(item()).where(name.ilike(std::string("x"))).compile().sql,
            "SELECT item.id, item.name, item.length_in, item.uid FROM item WHERE lower(item.name) LIKE lower(?)");
}

// Each builder call returns a new statement and leaves the one it was called on alone, so a base
// statement can be shared and narrowed in several ways. The base is compiled before and after the
// narrowing to show that neither its text nor its parameters moved.
TEST_F(RecordStatement, EveryStepMakesANewStatement) {
  const Select base = Select::records(item()).where(column(item(), "name") == Datum(std::string("a")));
  const auto before = base.compile();
  // Repeated calls add up rather than replace: the second condition is joined to the first with
  // AND, and the second sort key follows the first.
  const Select narrowed = base.where(column(item(), "length_in") > Datum(1.0))
                              .order_by({column(item(), "id").desc()})
                              .order_by({column(item(), "name").asc()})
                              .limit(5)
                              .offset(2);
  const auto after = base.compile();
  EXPECT_EQ(after.sql, before.sql);
  EXPECT_EQ(after.parameters, before.parameters);
  const auto n = narrowed.compile();
  EXPECT_EQ(n.sql,
            "SELECT item.id, item.name, item.length_in, item.uid FROM item WHERE item.name = ? AND item.length_in > ? "
            "ORDER BY item.id DESC, item.name ASC LIMIT ? OFFSET ?");
  // Parameters stand in the order of their question marks: the name, then 1.0 scaled to 10000,
  // then the limit and the offset, which are bound as well.
  EXPECT_EQ(n.parameters, (std::vector<SqlValue>{std::string("a"), std::int64_t{10000}, std::int64_t{5}, std::int64_t{2}}));
  // SQLite accepts OFFSET only after a LIMIT, so an offset on its own brings a limit of -1 with
  // it, which SQLite reads as no limit. The text is compared from FROM onwards to leave out the
  // column list.
  const std::string offset_only = Select::records(item()).offset(3).compile().sql;
  EXPECT_EQ(offset_only.substr(offset_only.find("FROM")), "FROM item LIMIT ? OFFSET ?");
  EXPECT_EQ(Select::records(item()).offset(3).compile().parameters,
            (std::vector<SqlValue>{std::int64_t{-1}, std::int64_t{3}}));
}

TEST_F(RecordStatement, ValuesAreBoundNeverSpliced) {
  const std::string hostile = "x'); DROP TABLE t; --";
  auto added = Record::make(item(), {{"name", hostile}});
  session_->add(added);
  session_->commit();
  EXPECT_EQ(std::get<std::int64_t>(added->get("id")), 5);  // the row id, read back
  const auto found = session_->scalars(Select::records(item()).where(column(item(), "name") == Datum(hostile)));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(std::get<std::string>(found[0]->get("name")), hostile);
  // The session can hand back a record it already holds, so the stored text is also read through a
  // second connection with plain SQL. That works only after the commit above, which makes the row
  // visible to other connections.
  sqlite::Connection c(path_, sqlite::OpenMode::read_only);
  EXPECT_EQ(c.query_column("SELECT name FROM item WHERE id = 5").front(), hostile);
}

// Labels reach SQLite as the names they are: a plain lower-case one as it
// stands, any other quoted as SQLite reads an identifier back, so a label
// holding a quote and SQL stays one name.
TEST_F(RecordStatement, LabelsAreQuotedWhereTheyNeedIt) {
  struct Case {
    std::string label, in_sql;
  };
  // Each case pairs a label with the text it must become. A quote inside a label is doubled, and
  // "select" is quoted although it is plain lower case, because it is a keyword. A capital, a
  // leading digit, a space or a byte outside ASCII also calls for quotes.
  const std::vector<Case> cases = {{"plain_label", "AS plain_label"},
                                   {"x\" FROM item; --", "AS \"x\"\" FROM item; --\""},
                                   {"select", "AS \"select\""},
                                   {"Name", "AS \"Name\""},
                                   {"1st", "AS \"1st\""},
                                   {"a b", "AS \"a b\""},
                                   {"\xc3\xa9t\xc3\xa9", "AS \"\xc3\xa9t\xc3\xa9\""},
                                   {"", "AS \"\""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Select select = Select::columns({column(item(), "name").label(c.label)}).order_by({column(item(), "id")});
    const std::string sql = select.compile().sql;
    EXPECT_EQ(sql, "SELECT item.name " + c.in_sql + " FROM item ORDER BY item.id");
    // Running the statement shows that the label did not cut it short: all four rows come back,
    // and the result carries the label without its quoting.
    const Result r = session_->execute(select);
    EXPECT_EQ(r.labels(), std::vector<std::string>{c.label});
    EXPECT_EQ(r.rows().size(), 4u);
    sqlite::Connection direct(path_, sqlite::OpenMode::read_only);
    // Here SQLite itself is asked for the column name, independently of the session, which
    // confirms that its reading of the quoted identifier gives back the original label.
    auto st = direct.prepare(sql);
    EXPECT_EQ(st.column_name(0), c.label);
  }
}

// Covers how results are handed out. scalar gives a single value, or none when no row matches,
// while scalar_one insists on exactly one row and throws a different exception for too many than
// for none.
TEST_F(RecordStatement, ResultForms) {
  const Expr id = column(item(), "id");
  // A count names no column, so the statement can't tell its table from the select list, and
  // select_from has to supply it. The literal further down needs it for the same reason.
  EXPECT_EQ(std::get<std::int64_t>(session_->scalar(Select::columns({count()}).select_from(item()))), 4);
  EXPECT_TRUE(is_none(session_->scalar(Select::columns({id}).where(id > Datum(std::int64_t{99})))));
  EXPECT_THROW(session_->scalar_one(Select::columns({id})), MultipleResultsFound);
  EXPECT_THROW(session_->scalar_one(Select::columns({id}).where(id > Datum(std::int64_t{99}))), NoResultFound);
  const Select any = Select::columns({literal(true, types::boolean())}).select_from(item()).limit(1);
  EXPECT_EQ(std::get<bool>(session_->scalar(any)), true);
  // With no row matching, the answer is none rather than false, so callers can tell an absent row
  // from a stored boolean.
  const Datum none = session_->scalar(any.where(id > Datum(std::int64_t{99})));
  EXPECT_TRUE(is_none(none));
  const Datum yes = session_->scalar(Select::columns({exists(Select::columns({id}).where(id == Datum(std::int64_t{2})))}));
  EXPECT_EQ(std::get<bool>(yes), true);
  Result rows = session_->execute(Select::columns({id.label("key"), column(item(), "length_in").label("len")})
                                      .where(id < Datum(std::int64_t{3}))
                                      .order_by({id}));
  ASSERT_EQ(rows.rows().size(), 2u);
  // A mapping is a sequence of label and value pairs in the order of the select list, which is why
  // it can be checked by position.
  const auto first = rows.mapping(0);
  EXPECT_EQ(first[0].first, "key");
  EXPECT_EQ(first[1].first, "len");
  EXPECT_EQ(std::get<double>(first[1].second), 28.5);  // read back through the column's type
}

// One session is used for both saving and querying. The data is one manufacturer without models
// and one with two, each model having a spec of a different kind, so that outer, inner and alias
// joins give different row counts.
TEST(RecordJoins, AlongARelationshipAndOnAFlatAlias) {
  test_support::ScratchDir dir;
  const std::string path = dir.path("c.db");
  records_test::create_from_declarations(path);
  auto conn = std::make_shared<sqlite::Connection>(path, sqlite::OpenMode::read_write);
  // SQLite keeps this setting per connection and not in the file, so it is switched on here before
  // the session does any work.
  conn->execute("PRAGMA foreign_keys=ON");
  Session s(conn);
  using records_test::mapper;
  auto lonely = Record::make(mapper("Manufacturer"), {{"name", std::string("Lonely")}});
  auto maker = Record::make(mapper("Manufacturer"), {{"name", std::string("Maker")}});
  auto fm = Record::make(mapper("Model"), {{"model", std::string("f")}, {"normalized_model", std::string("f")}, {"component_type", std::string("fletching")}});
  auto cm = Record::make(mapper("Model"), {{"model", std::string("c")}, {"normalized_model", std::string("c")}, {"component_type", std::string("front_collar")}});
  fm->set_one("manufacturer", maker);
  cm->set_one("manufacturer", maker);
  // No variable keeps this spec. It is reachable only through its link to the model, yet it is
  // saved with the rest, as the query for fletching specs further down shows.
  Record::make(mapper("FletchSpec"), {{"weight_gr", 1.0}})->set_one("model", fm);
  auto c = Record::make(mapper("FrontCollarSpec"), {{"weight_gr", 1.0}, {"shaft", std::string("x")}});
  c->set_one("model", cm);
  s.add(lonely);
  // Only the two manufacturers are added by hand. The models and specs reach the session through
  // the relationships set above, so those links must be in place before the commit.
  s.add(maker);
  s.commit();

  const Expr maker_name = column(mapper("Manufacturer"), "name").label("maker");
  const Expr model_name = column(mapper("Model"), "model").label("model");
  // The last argument of join asks for an outer join. That gives three rows, Lonely with none,
  // then Maker with "c" and Maker with "f", and sorting by name puts the miss first. The same join
  // without it drops Lonely and leaves two.
  Result outer = s.execute(Select::columns({maker_name, model_name})
                               .select_from(mapper("Manufacturer"))
                               .join(mapper("Manufacturer"), "catalog_items", true)
                               .order_by({column(mapper("Manufacturer"), "name"), column(mapper("Model"), "model")}));
  ASSERT_EQ(outer.rows().size(), 3u);
  EXPECT_EQ(std::get<std::string>(outer.rows()[0][0].value), "Lonely");
  EXPECT_TRUE(is_none(outer.rows()[0][1].value));  // the outer join's miss
  Result inner = s.execute(Select::columns({maker_name, model_name})
                               .select_from(mapper("Manufacturer"))
                               .join(mapper("Manufacturer"), "catalog_items"));
  EXPECT_EQ(inner.rows().size(), 2u);

  // A flat alias of a kind restricts specs to that kind.
  auto alias = std::make_shared<Alias>(mapper("FletchSpec"));
  // Both specs have a row in the base, but only one has a match by uid in the aliased table, so
  // the join itself does the filtering. The record comes back as its own class although the
  // statement selects the base.
  const Select only_fletching =
      Select::records(mapper("SpecBase")).join(alias, alias->column("uid") == column(mapper("SpecBase"), "uid"));
  const auto specs = s.scalars(only_fletching);
  ASSERT_EQ(specs.size(), 1u);
  EXPECT_EQ(specs[0]->class_name(), "FletchSpec");
  // Rows of two record entities, the model none where the outer join misses.
  Result pairs = s.execute(Select::items({{Select::Entity{&mapper("Manufacturer"), nullptr}, {}},
                                          {Select::Entity{&mapper("Model"), nullptr}, {}}})
                               .join(mapper("Manufacturer"), "catalog_items", true)
                               .where(column(mapper("Manufacturer"), "name") == Datum(std::string("Lonely"))));
  ASSERT_EQ(pairs.rows().size(), 1u);
  // This compares pointers, not contents: the session returns the very object that was added
  // earlier, not a second copy of the row.
  EXPECT_EQ(pairs.rows()[0][0].record, lonely);
  EXPECT_EQ(pairs.rows()[0][1].record, nullptr);
}

// Relationships loaded on first read, and the same by an eager-load option.
struct Tree {
  // Declaration order is initialisation order: the registry is built on the metadata, and both
  // mappers come out of the registry. Reordering these members would use one before it exists.
  Metadata metadata;
  Registry registry{metadata};
  const Mapper& parent;
  const Mapper& child;
  // Parent is mapped while Child is still unknown to the registry, so its relationship names the
  // target as text that can be resolved only later. The two relationships name each other, which
  // is what keeps both sides in step when one is set.
  Tree()
      : parent(registry.map(Declaration{
            .class_name = "Parent",
            .table = "parent",
            .columns = {{.name = "id", .type = types::integer(), .primary_key = true}},
            .relationships = {{.key = "children", .target = "Child", .back_populates = "parent"}},
        })),
        child(registry.map(Declaration{
            .class_name = "Child",
            .table = "child",
            .columns = {{.name = "id", .type = types::integer(), .primary_key = true},
                        {.name = "parent_id", .type = types::integer(), .nullable = false,
                         .foreign_key = ForeignKey{"parent.id"}}},
            .relationships = {{.key = "parent", .target = "Parent", .back_populates = "children"}},
        })) {}
};

// Walks the same tree twice, once loading children on demand and once with the eager option, and
// compares how many SELECT statements each walk costs.
TEST(RecordLoading, OnFirstReadOrByAnEagerOption) {
  static Tree tree;
  test_support::ScratchDir dir;
  const std::string path = dir.path("tree.db");
  std::string ddl;
  for (const auto& sql : tree.metadata.create_statements()) ddl += sql + ";";
  records_test::run_script(path, ddl);
  auto hooks = std::make_shared<ExecuteHooks>();
  int selects = 0;
  // Counts only statements that begin with SELECT, so inserts don't disturb the figure. The hooks
  // are shared by all sessions here, and the counter is captured by reference, so it must outlive
  // them.
  hooks->before_execute.push_back([&](const std::string& sql, const std::vector<SqlValue>&) {
    if (sql.rfind("SELECT", 0) == 0) ++selects;
  });
  auto conn = std::make_shared<sqlite::Connection>(path, sqlite::OpenMode::read_write);
  {
    // The rows are written in a session of their own that ends with this block. Were it reused for
    // reading, the children would already be in memory and the counts would prove nothing.
    Session s(conn, hooks);
    for (int i = 0; i < 3; ++i) {
      auto p = Record::make(tree.parent);
      for (int k = 0; k < 2; ++k) Record::make(tree.child)->set_one("parent", p);
      s.add(p);
    }
    s.commit();
  }
  struct Case {
    bool eager;
    int statements;
  };
  // On demand, one statement fetches the parents and one more runs for each of the three, four in
  // all. The eager option fetches the children of all parents together, so two are enough however
  // many parents there are in this small tree.
  for (const Case c : {Case{false, 1 + 3}, Case{true, 2}}) {
    SCOPED_TRACE(c.eager);
    // A fresh session for each case keeps records loaded by the first from saving statements in
    // the second.
    Session s(conn, hooks);
    selects = 0;
    Select sel = Select::records(tree.parent);
    if (c.eager) sel = sel.options({selectinload(tree.parent, "children")});
    const auto parents = s.scalars(sel);
    for (const auto& p : parents) {
      ASSERT_EQ(p->get_many("children").size(), 2u);
      for (const auto& ch : p->get_many("children")) EXPECT_EQ(ch->get_one("parent"), p);  // in step, no statement
    }
    // The count is checked after the walk because, without the eager option, the extra statements
    // run inside it, at the first read of each parent's children. The second read in the loop
    // finds them already loaded.
    EXPECT_EQ(selects, c.statements);
  }
}

}  // namespace
