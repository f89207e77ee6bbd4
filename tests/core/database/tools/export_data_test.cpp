// The CSV and JSON exports against Python 3.11's csv and json writing UTF-8
// files of the same rows (fixtures/export_cases.json, written by
// tools/gen_export_fixtures.py): texts, refusals and what a refusal leaves in
// the file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "core/database/tools/export_data_to_csv.hpp"
#include "core/database/tools/export_data_to_json.hpp"
#include "core/platform/fs.hpp"
#include "core/utils/errors.hpp"
#include "core/utils/pyjson.hpp"
#include "core/utils/uuid.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/scratch_dir.hpp"

namespace csvx = core::database::tools::export_data_to_csv;
namespace jsonx = core::database::tools::export_data_to_json;
namespace value = core::utils::value;
namespace fs = core::platform::fs;
namespace dt = core::utils::datetime;
using Rows = csvx::Rows;

namespace {

// Rooted at VXL_SOURCE_DIR instead of the working directory. LivePythonAgrees hands the same path
// to the generator, so both sides read the same cases.
std::string fixture_path() { return std::string(VXL_SOURCE_DIR) + "/tests/core/database/tools/fixtures/export_cases.json"; }

// Parsed once, on the first call, and kept for the rest of the run, so the references and pointers
// that the tests take into it stay valid.
const value::Dict& fixture() {
  static const value::Value doc = core::utils::pyjson::loads(fs::read_file(fixture_path()));
  return doc.as_dict();
}

// Undoes the fixture's encoding of values that JSON cannot carry: each is an object whose key
// names the type. Whatever is not an object comes back unchanged, and so does an object with none
// of these keys, which is why a real dict has to be written under "dict".
value::Value decode(const value::Value& v) {
  if (v.is_dict()) {
    const value::Dict& d = v.as_dict();
    if (d.find("nan")) return value::Value(std::numeric_limits<double>::quiet_NaN());
    // The number carries the sign: 1 gives inf and -1 gives -inf.
    if (const auto* s = d.find("inf")) return value::Value(s->as_int() * std::numeric_limits<double>::infinity());
    if (const auto* h = d.find("bytes")) {
      std::string raw;
      // Two hex digits make one byte, so "00ff" becomes the bytes 0x00 and 0xff. The bound i + 1 <
      // size keeps substr on whole pairs and lets an empty string give empty bytes.
      for (std::size_t i = 0; i + 1 < h->as_text().size(); i += 2)
        raw += static_cast<char>(std::stoi(h->as_text().substr(i, 2), nullptr, 16));
      return value::Value::bytes(raw);
    }
    if (const auto* items = d.find("dict")) {
      value::Dict out;
      // Stored as a list of pairs and not as a JSON object, because keys go through decode too and
      // so need not be text. The pairs are set in the order listed.
      for (const auto& kv : items->as_sequence()) out.set(decode(kv.as_sequence()[0]), decode(kv.as_sequence()[1]));
      return value::Value::dict(std::move(out));
    }
    if (const auto* items = d.find("list")) {
      std::vector<value::Value> out;
      for (const auto& x : items->as_sequence()) out.push_back(decode(x));
      return value::Value::list(std::move(out));
    }
    // A tag of its own, since a JSON array alone could not tell a tuple from a list. Elements are
    // decoded recursively, so containers may nest.
    if (const auto* items = d.find("tuple")) {
      std::vector<value::Value> out;
      for (const auto& x : items->as_sequence()) out.push_back(decode(x));
      return value::Value::tuple(std::move(out));
    }
    if (const auto* u = d.find("uuid")) return value::Value(core::utils::uuid::parse(u->as_text()));
    if (const auto* m = d.find("decimal")) return value::Value(core::utils::decimal::Decimal::parse(m->as_text()));
    if (const auto* t = d.find("time")) {
      const auto& f = t->as_sequence();
      return value::Value(dt::make_time(int(f[0].as_int()), int(f[1].as_int()), int(f[2].as_int())));
    }
    if (const auto* u = d.find("utc")) {
      const auto& f = u->as_sequence();
      auto n = [&](int i) { return static_cast<int>(f[i].as_int()); };
      // Six numbers from year to second: [2024, 1, 2, 3, 4, 5] gives 2 January 2024, 03:04:05.
      return value::Value(dt::make_datetime(dt::make_date(n(0), n(1), n(2)), dt::make_time(n(3), n(4), n(5), 0, 0)));
    }
  }
  return v;
}

// A row is a list of [key, value] pairs, which keeps the column order explicit. Only the values
// are decoded; the keys are used as they stand.
Rows rows_of(const value::Value& encoded) {
  Rows rows;
  for (const auto& row : encoded.as_sequence()) {
    value::Dict d;
    for (const auto& kv : row.as_sequence()) d.set(kv.as_sequence()[0], decode(kv.as_sequence()[1]));
    rows.push_back(std::move(d));
  }
  return rows;
}

// Does to the expected text what Python's text mode does on Windows: each "\n" gains a "\r", so
// "a\nb" becomes "a\r\nb". The input has to use bare "\n", as an existing "\r\n" would turn into
// "\r\r\n".
std::string crlf(const std::string& text) {
  if (!test_support::kWindowsBuild) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The outputs of one case as the exports give them, in the fixture's form.
value::Dict our_outputs(const value::Dict& c, const test_support::ScratchDir& dir) {
  value::Dict out;
  const Rows rows = rows_of(*c.find("rows"));
  const std::string name = c.find("name")->as_text();
  // One file per case name and format, so cases can share a scratch folder. The csv and json
  // subfolders are not made here; the exports create missing parents themselves.
  const std::string csv_path = dir.path("csv/" + name + ".csv");
  try {
    csvx::export_data_to_csv(rows, csv_path);
    out.set("csv", fs::read_file(csv_path));
  } catch (const core::utils::Error& e) {
    // A refused case yields two entries, the error text and whatever had reached the file by then.
    // That presumes a failure during writing; refusals that come before a file exists are covered
    // by the ExportRefusals tests.
    out.set("csv_error", core::utils::describe(e));
    out.set("csv_partial", fs::read_file(csv_path));
  }
  const std::string json_path = dir.path("json/" + name + ".json");
  // Runs whatever the CSV export did, because the same rows may be refused in one format and
  // accepted in the other.
  try {
    jsonx::export_data_to_json(rows, json_path);
    out.set("json", fs::read_file(json_path));
  } catch (const core::utils::Error& e) {
    out.set("json_error", core::utils::describe(e));
    out.set("json_partial", fs::read_file(json_path));
  }
  return out;
}

void expect_same(const value::Dict& ours, const value::Dict& expected) {
  for (const char* key : {"csv", "csv_error", "csv_partial", "json", "json_error", "json_partial"}) {
    SCOPED_TRACE(key);
    const value::Value* e = expected.find(key);
    const value::Value* o = ours.find(key);
    // An output present on one side only is a failure, so an export that succeeds where Python
    // refuses cannot slip through. The assertion leaves this function, and the caller goes on with
    // the next case.
    ASSERT_EQ(e == nullptr, o == nullptr);
    if (!e) continue;
    // Only JSON file texts get the platform's line breaks. CSV rows end in "\r\n" on every
    // platform, and error messages are compared as they stand.
    const bool json_file = std::string(key) == "json" || std::string(key) == "json_partial";
    EXPECT_EQ(o->as_text(), json_file ? crlf(e->as_text()) : e->as_text());
  }
}

}  // namespace

TEST(ExportBytes, MatchPythonCsvAndJson) {
  test_support::ScratchDir dir;
  for (const auto& c : fixture().find("cases")->as_sequence()) {
    SCOPED_TRACE(c.as_dict().find("name")->as_text());
    expect_same(our_outputs(c.as_dict(), dir), c.as_dict());
  }
}

// Has Python produce the outputs anew from the same cases, which shows whether the stored fixture
// still matches a real interpreter. Without a Python 3.11 the test is skipped with the reason.
TEST(ExportBytes, LivePythonAgrees) {
  const auto& python = vxl_test::find_python311();
  if (python.program.empty()) GTEST_SKIP() << python.why_not;
  const std::string generator = (std::filesystem::path(VXL_SOURCE_DIR) / "tools" / "gen_export_fixtures.py").string();
  const auto r = vxl_test::run_process(python.program, {generator, "--live", fixture_path()});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  const value::Value live = core::utils::pyjson::loads(r.out);
  test_support::ScratchDir dir;
  for (const auto& c : fixture().find("cases")->as_sequence()) {
    const std::string name = c.as_dict().find("name")->as_text();
    SCOPED_TRACE(name);
    expect_same(our_outputs(c.as_dict(), dir), live.as_dict().find(name)->as_dict());
  }
}

TEST(ExportPaths, SuffixFollowsPathlib) {
  struct Case {
    const char* given;
    const char* csv;
    const char* json;
  };
  // Only the last suffix is replaced, so "rows.tar.gz" keeps ".tar". A trailing dot or a leading
  // dot does not count as a suffix, so "rows." and ".hidden" get the new one appended.
  const Case cases[] = {
      {"rows", "rows.csv", "rows.json"},           {"rows.txt", "rows.csv", "rows.json"},
      {"report.CSV", "report.csv", "report.json"}, {"rows.tar.gz", "rows.tar.csv", "rows.tar.json"},
      {"rows.", "rows..csv", "rows..json"},        {".hidden", ".hidden.csv", ".hidden.json"},
      {"out/report", "out/report.csv", "out/report.json"}, {"rows.csv", "rows.csv", "rows.json"},
  };
  const Rows rows{value::Dict{{"id", 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // A new folder for each case: several cases produce rows.csv, and a file left by an earlier
    // one would satisfy the check.
    test_support::ScratchDir dir;
    csvx::export_data_to_csv(rows, dir.path(c.given));
    jsonx::export_data_to_json(rows, dir.path(c.given));
    EXPECT_TRUE(fs::stat_if_exists(dir.path(c.csv)).has_value());
    EXPECT_TRUE(fs::stat_if_exists(dir.path(c.json)).has_value());
  }
  test_support::ScratchDir dir;
  // A bare root has no file name that could take a suffix, which pathlib also answers with a
  // ValueError.
  EXPECT_THROW(csvx::export_data_to_csv(rows, test_support::kWindowsBuild ? "C:\\" : "/"), core::utils::ValueError);
}

TEST(ExportRefusals, NothingTouchedBeforeTheChecksPass) {
  test_support::ScratchDir dir;
  const std::string target = dir.path("sub/out");
  struct Case {
    Rows rows;
    const char* csv_message;
    const char* json_message;
  };
  // Row numbers count from zero, so "Row 1" is the second row. In the last case row 1 has the keys
  // of row 0 in another order and passes. The CSV message lists keys in each row's own order, the
  // JSON message lists them sorted, hence two expected texts.
  const Case cases[] = {
      {{}, "Cannot export empty data", "Cannot export empty data"},
      {{value::Dict{{"id", 1}, {"name", "a"}}, value::Dict{{"id", 2}, {"title", "b"}}},
       "Row 1 has inconsistent keys. Expected ['id', 'name'], got ['id', 'title']",
       "Row 1 has inconsistent keys. Expected ['id', 'name'], got ['id', 'title']"},
      {{value::Dict{{"name", "a"}, {"id", 1}}, value::Dict{{"id", 2}, {"name", "b"}},
        value::Dict{{"title", "c"}, {"id", 3}}},
       "Row 2 has inconsistent keys. Expected ['name', 'id'], got ['title', 'id']",
       "Row 2 has inconsistent keys. Expected ['id', 'name'], got ['id', 'title']"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.csv_message);
    try {
      csvx::export_data_to_csv(c.rows, target);
      ADD_FAILURE();
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), c.csv_message);
    }
    try {
      jsonx::export_data_to_json(c.rows, target);
      ADD_FAILURE();
    } catch (const core::utils::ValueError& e) {
      EXPECT_EQ(e.message(), c.json_message);
    }
  }
  EXPECT_THROW(csvx::export_data_to_csv(std::nullopt, target), core::utils::ValueError);
  EXPECT_THROW(jsonx::export_data_to_json(std::nullopt, target), core::utils::ValueError);
  // The parent folder is absent too, so the refusals came before any folder was created.
  EXPECT_FALSE(fs::stat_if_exists(dir.path("sub")).has_value());
}

TEST(ExportRefusals, OsErrorIsWrappedWithItsCause) {
  test_support::ScratchDir dir;
  // A regular file in the place of a parent folder makes the export fail on every platform without
  // touching permissions.
  fs::write_file(dir.path("blocker"), "a file where the folder should be");
  const Rows rows{value::Dict{{"id", 1}}};
  struct Case {
    const char* kind;
    std::function<void(const std::string&)> run;
    const char* suffix;
  };
  const Case cases[] = {
      {"CSV", [&](const std::string& p) { csvx::export_data_to_csv(rows, p); }, ".csv"},
      {"JSON", [&](const std::string& p) { jsonx::export_data_to_json(rows, p); }, ".json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string given = dir.path("blocker/sub/out");
    // The message names the path actually written, with its suffix, and not the one the caller
    // passed.
    const std::string final_path = fs::normalize_text(given + c.suffix);
    try {
      c.run(given);
      ADD_FAILURE();
    } catch (const core::utils::OSError& e) {
      const std::string prefix = std::string("Failed to write ") + c.kind + " file to " + final_path + ": ";
      EXPECT_EQ(e.message().rfind(prefix, 0), 0u) << e.message();
      // Rethrowing a null exception_ptr is undefined, so this has to stop the test. The system's
      // wording differs between platforms; the message is therefore compared with the cause's own
      // text instead of a literal.
      ASSERT_TRUE(e.cause());
      try {
        std::rethrow_exception(e.cause());
      } catch (const core::utils::OSError& cause) {
        EXPECT_EQ(e.message(), prefix + cause.message());
      }
    }
  }
}

// An array element reaches the file together with the "," and the line
// break before it, translated on Windows before it is encoded: the position
// of a lone surrogate counts the CR there, and the file ends before the ",".
// The CSV export writes the same list as JSON text with ASCII escapes.
TEST(ExportRefusals, ASurrogateInAnArrayElementCountsItsLineBreak) {
  test_support::ScratchDir dir;
  // The bytes ed b2 80 are U+DC80 in three-byte form, a lone surrogate that UTF-8 does not allow.
  const Rows rows{value::Dict{{"l", value::Value::list({value::Value("ok"), value::Value("x\xed\xb2\x80")})}}};
  try {
    jsonx::export_data_to_json(rows, dir.path("rows"));
    ADD_FAILURE();
  } catch (const core::utils::UnicodeEncodeError& e) {
    // Counted within the piece being written: "," is 0, the line feed 1, six spaces 2 to 7, the
    // quote 8, "x" 9 and the surrogate 10. The added CR on Windows makes it 11.
    EXPECT_EQ(e.message(), std::string("'utf-8' codec can't encode character '\\udc80' in position ") +
                               (test_support::kWindowsBuild ? "11" : "10") + ": surrogates not allowed");
  }
  EXPECT_EQ(fs::read_file(dir.path("rows.json")), crlf("[\n  {\n    \"l\": [\n      \"ok\""));
  csvx::export_data_to_csv(rows, dir.path("rows"));
  EXPECT_EQ(fs::read_file(dir.path("rows.csv")), "l\r\n\"[\"\"ok\"\", \"\"x\\udc80\"\"]\"\r\n");
}
