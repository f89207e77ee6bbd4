/*
 * Drives the read service against a real database file, through lookups by key, lists, single
 * values, raw selects and exports. Four makers and two memos are inserted before each test, and
 * most expectations rest on one of the makers being soft-deleted and two sharing a name. Some
 * tests then change rows with plain SQL behind the session's back, and have to clear its loaded
 * objects before reading those rows again. The export tests replace the row source with a small
 * subclass, to control which kinds give rows and which one fails.
 */
#include "core/database/data_services/read_data_svc_base.hpp"

#include <gtest/gtest.h>

#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "svc_fixture.hpp"

namespace rd = core::database::data_services::read_data_svc_base;
namespace dx = core::database::data_services::db_exceptions;
namespace fs = core::platform::fs;
using namespace svc_test;

namespace {

// The name passed here becomes the last part of the logger's name, which the export failure test
// uses to find its messages.
class Reader : public rd::ReadDataSvcBase {
 public:
  explicit Reader(rec::Session& s, const Options& o = {}) : ReadDataSvcBase(s, "Reader", o) {}
};

class ReadSvc : public SvcFile {
 protected:
  // Maker 2 is the only soft-deleted row. Makers 1 and 4 are both 'Acme', for the uniqueness and
  // ordering checks, and maker 4 has no score, for the sorting error.
  void SetUp() override {
    SvcFile::SetUp();
    sql("INSERT INTO maker (id, code, name, score, deleted_at) VALUES "
        "(1, 'a', 'Acme', 1.0, NULL), (2, 'b', 'Bolt', 2.5, '2024-01-01 00:00:00.000000'), "
        "(3, 'c', 'Crux', 1, NULL), (4, 'd', 'Acme', NULL, NULL)");
    sql("INSERT INTO memo (id, maker_id, body) VALUES (1, 1, 'x'), (2, 1, 'y')");
  }
  std::vector<std::int64_t> ids(const std::vector<rec::RecordPtr>& records) {
    std::vector<std::int64_t> out;
    for (const auto& r : records) out.push_back(std::get<std::int64_t>(r->get("id")));
    return out;
  }
};

using Ids = std::vector<std::int64_t>;

}  // namespace

TEST_F(ReadSvc, GetFindsSoftDeletedAndNamesTheKey) {
  Reader svc(*session_);
  // Maker 2 is soft-deleted, yet a lookup by key returns it; only the list, exists and first calls
  // leave such rows out.
  EXPECT_EQ(std::get<std::string>(svc.get(M("Maker"), 2)->get("code")), "b");
  // From the identity map first: an unflushed change is what comes back.
  auto one = svc.get(M("Maker"), 1);
  one->set("name", std::string("changed"));
  // Compares pointers: the second lookup must return the very object that was changed, not a new
  // one read from the file.
  EXPECT_EQ(svc.get(M("Maker"), 1), one);
  try {
    svc.get(M("Maker"), 7);
    ADD_FAILURE();
  } catch (const dx::NotFoundError& e) {
    EXPECT_EQ(e.message(), "Maker(7) not found");
  }
  // A key of several parts prints as a Python tuple with quoted text, while a single text key
  // prints bare. The not-found message uses the same form, as in "Maker(7)".
  EXPECT_EQ(rd::Pk(std::vector<rec::Datum>{std::int64_t{1}, std::string("x")}).str(), "(1, 'x')");
  EXPECT_EQ(rd::Pk("abc").str(), "abc");
}

TEST_F(ReadSvc, ListLeavesSoftDeletedOutAndPages) {
  Reader svc(*session_);
  const auto& maker = M("Maker");
  EXPECT_EQ(ids(svc.list(maker, {.order_by = rd::OrderBy{"id"}})), (Ids{1, 3, 4}));
  EXPECT_EQ(ids(svc.list(maker, {.order_by = rd::OrderBy{"id"}, .include_deleted = true})),
            (Ids{1, 2, 3, 4}));
  // A class without the column: every row.
  EXPECT_EQ(svc.list(M("Memo")).size(), 2u);
  struct Case {
    std::optional<std::int64_t> limit, offset;
    Ids expected;
  };
  // A limit or offset of 0 acts as if it were not given, so a limit of 0 returns all four rows and
  // not none. An offset also works without a limit.
  const Case cases[] = {{0, std::nullopt, {1, 2, 3, 4}}, {std::nullopt, 0, {1, 2, 3, 4}}, {2, 1, {2, 3}},
                        {std::nullopt, 1, {2, 3, 4}},   {1, 3, {4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.size());
    // Deleted rows are included, so maker 2 takes up a position: limit 2 with offset 1 skips maker
    // 1 and gives 2 and 3.
    EXPECT_EQ(ids(svc.list(maker, {.order_by = rd::OrderBy{"id"}, .limit = c.limit,
                                   .offset = c.offset, .include_deleted = true})),
              c.expected);
  }
  // Filters none and empty apply nothing; "" values are skipped.
  EXPECT_EQ(svc.list(maker, {.filters = value::Dict{}}).size(), 3u);
  EXPECT_EQ(svc.list(maker, {.filters = value::Dict{{"code", ""}}}).size(), 3u);
  EXPECT_EQ(ids(svc.list(maker, {.filters = value::Dict{{"name", "Acme"}}, .order_by = rd::OrderBy{"-id"}})),
            (Ids{4, 1}));
  // No soft-delete column configured: no condition anywhere.
  Reader plain(*session_, {.soft_delete_column = std::nullopt});
  // Without a configured column the deleted maker counts as an ordinary row, giving 4 where the
  // default reader gives 3.
  EXPECT_EQ(plain.list(maker).size(), 4u);
  EXPECT_TRUE(plain.exists(maker, value::Dict{{"code", "b"}}));
}

TEST_F(ReadSvc, ExistsIsAFlagAndFirstMayBeNone) {
  Reader svc(*session_);
  const auto& maker = M("Maker");
  EXPECT_TRUE(svc.exists(maker, value::Dict{}));
  // The only maker with code 'b' is the deleted one, so the answer depends entirely on the flag in
  // the next check.
  EXPECT_FALSE(svc.exists(maker, value::Dict{{"code", "b"}}));
  EXPECT_TRUE(svc.exists(maker, value::Dict{{"code", "b"}}, true));
  EXPECT_FALSE(svc.exists(maker, value::Dict{{"code", "zz"}}));
  EXPECT_EQ(svc.first(maker, value::Dict{{"code", "b"}}), nullptr);
  // Makers 1 and 4 both match, and the descending order makes 4 the first.
  EXPECT_EQ(std::get<std::int64_t>(svc.first(maker, value::Dict{{"name", "Acme"}},
                                             {.order_by = rd::OrderBy{"-id"}})
                                       ->get("id")),
            4);
  // Empties the table to show that no rows gives a null record and false, not an error.
  sql("DELETE FROM memo");
  EXPECT_EQ(svc.first(M("Memo"), value::Dict{}), nullptr);
  EXPECT_FALSE(svc.exists(M("Memo"), value::Dict{}));
}

TEST_F(ReadSvc, ListValuesFlags) {
  Reader svc(*session_);
  const auto& maker = M("Maker");
  const rd::ListOptions all{.order_by = rd::OrderBy{"id"}, .include_deleted = true};
  EXPECT_EQ(value::repr(value::Value::list(svc.list_values(maker, "name", {.list = all}))),
            "['Acme', 'Bolt', 'Crux', 'Acme']");
  // The second 'Acme', from maker 4, is dropped, leaving one of each name in sorted order.
  EXPECT_EQ(value::repr(value::Value::list(svc.list_values(maker, "name", {.list = all, .unique = true, .return_sorted = true}))),
            "['Acme', 'Bolt', 'Crux']");
  // 1.0, 2.5, 1 and None: 1 and 1.0 are one value; None has no order with floats.
  sql("UPDATE maker SET score = 1.0 WHERE id = 4");
  // The plain SQL update bypasses the session. Without this, the loaded maker 4 could still answer
  // with its old score.
  session_->expunge_all();
  const auto scores = svc.list_values(maker, "score", {.list = all, .unique = true, .return_sorted = true});
  // The scores read are 1.0, 2.5, 1 and 1.0. The later equal ones fold into the first, which keeps
  // its printed form 1.0.
  EXPECT_EQ(value::repr(value::Value::list(scores)), "[1.0, 2.5]");
  sql("UPDATE maker SET score = NULL WHERE id = 4");
  session_->expunge_all();
  EXPECT_THROW(svc.list_values(maker, "score", {.list = all, .return_sorted = true}), core::utils::TypeError);
  // Limit counts records, not values; an unknown attribute skips the record.
  rd::ListOptions three = all;
  // The filter matches makers 1, 2 and 4, so three records fill the limit. Their names are Acme,
  // Bolt and Acme, which leaves two values once repeats are removed.
  three.limit = 3;
  three.filters = value::Dict{{"name__in", value::Value::list({"Acme", "Bolt"})}};
  EXPECT_EQ(svc.list_values(maker, "name", {.list = three, .unique = true}).size(), 2u);
  EXPECT_TRUE(svc.list_values(maker, "nothing_here", {.list = all}).empty());
}

TEST_F(ReadSvc, RowsFromSelectKeepLabelsAndOrder) {
  Reader svc(*session_);
  const auto& maker = M("Maker");
  const auto stmt = rec::Select::columns({rec::column(maker, "name").label("who"), rec::column(maker, "id")})
                        .where(rec::column(maker, "id") <= rec::Datum(std::int64_t{2}))
                        .order_by({rec::column(maker, "id").asc()});
  // Each row is a dict keyed by label, or by column name where there is none, in the order of the
  // select. That is why 'who' is printed before 'id'.
  const rd::Rows rows = svc.rows_from_select(stmt);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(value::repr(value::Value::dict(rows[1])), "{'who': 'Bolt', 'id': 2}");
  // The second condition is added to the first and does not replace it; no id is both at most 2
  // and above 9.
  EXPECT_TRUE(svc.rows_from_select(stmt.where(rec::column(maker, "id") > rec::Datum(std::int64_t{9}))).empty());
}

namespace {

// Stands in for a real row source: one row per kind, none for nock, and an exception for the kind
// in fail_on when that is set.
class KindReader : public Reader {
 public:
  using Reader::Reader;
  int calls = 0;
  rd::Rows list_rows(const rd::ComponentKind& kind, const std::optional<std::vector<std::int64_t>>&) override {
    // Counted before any return, so that calls - 1 stays the position of the current kind in
    // COMPONENT_TYPES. Counting after the nock return would shift the names of later kinds by one.
    // This relies on the export visiting the kinds in that same order.
    ++calls;
    const auto k = std::get<vxl_shared::core::enums::ComponentType>(kind);
    if (k == vxl_shared::core::enums::ComponentType::NOCK) return {};
    if (fail_on && k == *fail_on) throw core::utils::RuntimeError("no rows for this kind");
    return {value::Dict{{"kind", value::Value(std::string(vxl_shared::core::enums::COMPONENT_TYPES[calls - 1].value))}}};
  }
  std::optional<vxl_shared::core::enums::ComponentType> fail_on;
};

std::vector<std::string> names_in(const std::string& folder) {
  // The listing is sorted because a directory gives its entries in no fixed order.
  auto names = fs::list_directory(folder);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST_F(ReadSvc, ExportWritesOneFilePerKind) {
  Reader svc(*session_);
  svc.export_csv(dir_.path("csv"));
  svc.export_json(dir_.path("json"));
  const std::vector<std::string> csv = names_in(dir_.path("csv"));
  ASSERT_EQ(csv.size(), 10u);
  EXPECT_EQ(csv.front(), "fletching.csv");
  // One row with no columns: a blank header line and a blank data line. A kind with no rows at all
  // writes no file, as the nock case below shows.
  EXPECT_EQ(fs::read_file(dir_.path("csv/point_adapter.csv")), "\r\n\r\n");
  EXPECT_EQ(names_in(dir_.path("json")).size(), 10u);
  // The JSON text follows the platform's line ends, while the CSV text above has the same ones on
  // every platform.
  EXPECT_EQ(fs::read_file(dir_.path("json/weight.json")), test_support::kWindowsBuild ? "[\r\n  {}\r\n]" : "[\n  {}\n]");

  KindReader kinds(*session_);
  kinds.export_csv(dir_.path("kinds"));
  // Ten kinds less nock, whose empty result creates no file.
  EXPECT_EQ(names_in(dir_.path("kinds")).size(), 9u);  // nock gave no rows
  EXPECT_FALSE(fs::stat_if_exists(dir_.path("kinds/nock.csv")).has_value());
}

TEST_F(ReadSvc, ExportStopsAtTheFirstFailureAndLogsBoth) {
  vxl_test::ScopedLogCapture capture;
  KindReader svc(*session_);
  svc.fail_on = vxl_shared::core::enums::ComponentType::POINT_ADAPTER;
  EXPECT_THROW(svc.export_csv(dir_.path("out")), core::utils::RuntimeError);
  // Files written before the failure stay on disk, and the failing kind leaves none, not even an
  // empty one.
  EXPECT_EQ(names_in(dir_.path("out")), (std::vector<std::string>{"fletching.csv", "point.csv"}));
  std::vector<std::string> calls;
  // Keeps only the text before " corr_id", so the comparison does not depend on what follows it. A
  // message without that part is kept whole.
  for (const auto& m : capture.messages("vxl.core.database.data_services.core_data_svc_base.Reader"))
    calls.push_back(m.substr(0, m.find(" corr_id")));
  // The inner call reports its error first, then the outer one as the same exception passes
  // through it. Neither call logs a normal exit.
  EXPECT_EQ(calls, (std::vector<std::string>{"enter export_csv", "enter _export", "error _export", "error export_csv"}));
}
