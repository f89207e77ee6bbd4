// Replays the cases that tools/gen_validation_fixtures.py recorded from
// pydantic 2.13 on the same records declared in C++ (test_records.hpp):
// error entries (type, location, message, input, context) and the error's
// text, or the record's repr, set fields and dumps.

#include <gtest/gtest.h>

#include "support/json_fixture.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

#include "core/platform/fs.hpp"
#include "core/utils/json.hpp"
#include "core/utils/validation.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "core/utils/validation/test_records.hpp"
#include "support/child_process.hpp"

namespace {

namespace v = core::utils::validation;
namespace value = core::utils::value;
namespace json = core::utils::json;
using namespace vxl_test::validation_records;
using vxl_test::normalise_tz;

// Looks up each recorded case by key, decodes its tagged input into a dynamic value and hands it,
// through a table from record name to runner, to a template that validates it as that record. The
// runner returns either the error or the record with closures over its dumps, and the tests
// compare these with the recorded texts. Decoding and the table depend on each other, since an
// input may itself hold a built record. An "assign" case reaches its runner through a thread-local
// pointer, which must be set before the run. The last test runs the generator again and compares
// its output with the committed file.
std::string fixture_path() { return vxl_test::source_path("tests/core/utils/validation/fixtures/pydantic_cases.json"); }

std::string read_file(const std::string& path) { return core::platform::fs::read_file(path); }

// Read with the layer's own reader, which keeps the order of keys.
const value::Value& fixtures() {
  return vxl_test::validation_fixture("tests/core/utils/validation/fixtures/pydantic_cases.json");
}

const value::Value& at(const value::Value& d, std::string_view key) {
  return vxl_test::value_at(d, key);
}

// Turns the text of a "$float" into a double. from_chars leaves f as it was when the text is no
// number, so such text reads as 0, and it takes '.' as the decimal point whatever the locale.
double parse_double(const std::string& s) {
  if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
  if (s == "inf") return std::numeric_limits<double>::infinity();
  if (s == "-inf") return -std::numeric_limits<double>::infinity();
  double f = 0;
  std::from_chars(s.data(), s.data() + s.size(), f);
  return f;
}

// Reads two hex digits per byte, so "ff41" gives the byte 0xff and 'A'. Empty text gives no bytes,
// and a last digit without a partner is left out by the loop's bound.
std::string unhex(const std::string& h) {
  std::string out;
  for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// Declared early because decode and build_model need each other: a "$model" inside an input is
// built by running a record's validation.
value::Value build_model(const std::string& name, const value::Value& fields);

// JSON has no tuples, sets, bytes or dates, so the fixtures write them as a dict with one key that
// starts with '$': {"$tuple": [1, 2]} becomes the tuple (1, 2). Lists and dicts are decoded
// element by element, so tags work at any place inside them.
value::Value decode(const value::Value& j) {
  if (j.is_list()) {
    std::vector<value::Value> items;
    for (const auto& x : j.as_sequence()) items.push_back(decode(x));
    return value::Value::list(std::move(items));
  }
  if (!j.is_dict()) return j;
  const auto& o = j.as_dict();
  // The size is tested first because an empty dict has no first item to look at. A key that is
  // just "$" is taken as an ordinary key.
  if (o.size() == 1 && o.items()[0].first.as_text().size() > 1 && o.items()[0].first.as_text()[0] == '$') {
    const std::string& tag = o.items()[0].first.as_text();
    const value::Value& x = o.items()[0].second;
    // The integer comes as decimal text and goes into a BigInt, so one beyond 64 bits keeps all
    // its digits.
    if (tag == "$int") return value::Value(value::BigInt::from_decimal_digits(x.as_text()));
    if (tag == "$float") return value::Value(parse_double(x.as_text()));
    if (tag == "$bytes") return value::Value::bytes(unhex(x.as_text()));
    if (tag == "$uuid") return value::Value(core::utils::uuid::parse(x.as_text()));
    if (tag == "$tuple" || tag == "$set") {
      std::vector<value::Value> items;
      for (const auto& e : x.as_sequence()) items.push_back(decode(e));
      if (tag == "$tuple") return value::Value::tuple(std::move(items));
      value::Set s;
      // Elements are decoded first and added one at a time, so the set itself decides which of
      // them are equal.
      for (auto& e : items) s.add(std::move(e));
      return value::Value::set(std::move(s));
    }
    if (tag == "$datetime") {
      std::string error;
      return value::Value(*v::parse_datetime_text(x.as_text(), error));
    }
    if (tag == "$date") {
      std::string error;
      return value::Value(*v::parse_date_text(x.as_text(), error));
    }
    // The value is a pair of type name and member name. Any type but "K" is read as Code, and any
    // member but the first one tested is read as the second, so a new enum or member in the
    // fixtures needs a branch here.
    if (tag == "$enum") {
      const std::string& type = x.as_sequence()[0].as_text();
      const std::string& member = x.as_sequence()[1].as_text();
      if (type == "K") return v::enum_value(member == "shaft" ? K::shaft : K::nock);
      return v::enum_value(member == "a" ? Code::a : Code::b);
    }
    // Written as a list of key and value pairs because a JSON object can have only text keys; here
    // a key is decoded too and may be a number or a tuple.
    if (tag == "$dict") {
      value::Dict d;
      for (const auto& kv : x.as_sequence()) d.set(decode(kv.as_sequence()[0]), decode(kv.as_sequence()[1]));
      return value::Value::dict(std::move(d));
    }
    if (tag == "$model") return build_model(x.as_sequence()[0].as_text(), decode(x.as_sequence()[1]));
  }
  // A plain dict keeps its keys and their order of insertion. A one-key dict whose '$' tag matched
  // none of the branches also ends here and stays a dict.
  value::Dict d;
  for (const auto& [k, x] : o) d.set(k, decode(x));
  return value::Value::dict(std::move(d));
}

// What one validation gave.
struct Outcome {
  // Set when validation or the assignment was refused; record and the three closures are then
  // empty, so test this before using them.
  std::optional<v::ValidationError> error;
  std::shared_ptr<const v::ModelRoot> record;
  // The closures share ownership of the record in its own type, so they can call its dumps after
  // the template that made them has returned.
  std::function<value::Value(const v::DumpOptions&)> dump;
  std::function<std::string(const v::DumpOptions&)> dump_json;
  std::function<std::vector<std::string>()> fields_set;
};

// The field and value of an "assign" case.
thread_local const value::Value* g_assign = nullptr;

// In "json" mode the input is the JSON text itself; in other modes it is the value to validate.
// "assign" validates like the value mode and then sets one field from the case behind g_assign. A
// ValidationError becomes part of the outcome, while any other exception goes on to the caller.
template <class R>
Outcome run_as(const value::Value& input, const std::string& mode, const value::Value* context) {
  Outcome out;
  try {
    v::ValidateOptions o;
    o.context = context;
    auto r = std::make_shared<R>(mode == "json" ? R::model_validate_json(input.as_text(), o) : R::model_validate(input, o));
    // Done before the record is stored in the outcome, so a refused assignment leaves an error and
    // no record.
    if (mode == "assign") r->set_field(at(*g_assign, "field").as_text(), decode(at(*g_assign, "value")));
    out.record = r;
    out.dump = [r](const v::DumpOptions& d) { return r->model_dump(d); };
    out.dump_json = [r](const v::DumpOptions& d) { return r->model_dump_json(d); };
    out.fields_set = [r] { return r->model_fields_set(); };
  } catch (const v::ValidationError& e) {
    out.error = e;
  }
  return out;
}

using Runner = Outcome (*)(const value::Value&, const std::string&, const value::Value*);

// Built once, on first use. A record the generator adds must get an entry here, since the lookup
// with at() throws for a name it does not hold.
const std::map<std::string, Runner>& runners() {
  static const std::map<std::string, Runner> table = {
      {"Lax", &run_as<Lax>},
      {"Strict", &run_as<Strict>},
      {"Constrained", &run_as<Constrained>},
      {"Item", &run_as<Item>},
      {"Required", &run_as<Required>},
      {"Ignoring", &run_as<Ignoring>},
      {"Holder", &run_as<Holder>},
      {"Shaft", &run_as<Shaft>},
      {"Nock", &run_as<Nock>},
      {"Smart", &run_as<Smart>},
      {"Validated", &run_as<Validated>},
      {"Checked", &run_as<Checked>},
      {"Metadata", &run_as<Metadata>},
      {"Envelope", &run_as<Envelope>},
      {"Frozen", &run_as<Frozen>},
      {"Base", &run_as<Base>},
      {"Derived", &run_as<Derived>},
      {"WithComputed", &run_as<WithComputed>},
      {"Times", &run_as<Times>},
      {"Floats", &run_as<Floats>},
      {"A1", &run_as<A1>},
      {"A2", &run_as<A2>},
      {"B1", &run_as<B1>},
      {"B2", &run_as<B2>},
      {"Unions", &run_as<Unions>},
  };
  return table;
}

// Builds the record of a "$model" from decoded fields. They must validate, because the outcome's
// error is not looked at here.
value::Value build_model(const std::string& name, const value::Value& fields) {
  // Running in "python" mode leaves g_assign unread, so a record nested in the value of an
  // "assign" case does not take that case's assignment for its own.
  const Outcome o = runners().at(name)(fields, "python", nullptr);
  return value::Value(std::static_pointer_cast<const value::Object>(o.record));
}

// An option the case does not name keeps its default. JSON mode is not read from the case; the
// test sets it on a copy.
v::DumpOptions dump_options(const value::Value& o) {
  v::DumpOptions d;
  if (const auto* x = o.as_dict().find(std::string_view("exclude_unset"))) d.exclude_unset = x->as_bool();
  if (const auto* x = o.as_dict().find(std::string_view("exclude_none"))) d.exclude_none = x->as_bool();
  if (const auto* x = o.as_dict().find(std::string_view("exclude_computed_fields"))) d.exclude_computed = x->as_bool();
  if (const auto* x = o.as_dict().find(std::string_view("exclude")))
    for (const auto& e : x->as_sequence()) d.exclude.push_back(e.as_text());
  return d;
}

// Shows the input as recorded, tags included, so a failing case can be found in the fixture file
// by its text.
std::string describe(const value::Value& c) {
  return at(c, "model").as_text() + " " + at(c, "mode").as_text() + " " + value::repr(at(c, "input"));
}

// The dump's text, or "!Type: message" of the error it raised, as the
// generator records it.
std::string text_or_raised(const std::function<std::string()>& dump) {
  // The dump comes as a callable so that it runs inside this try. An exception outside the layer's
  // own Error family is not turned into text.
  try {
    return dump();
  } catch (const core::utils::Error& e) {
    return "!" + std::string(e.type_name()) + ": " + e.message();
  }
}

// Wraps from the inside out in a loop, so building costs no stack per level. Depth 1 is the empty
// container alone and depth 3 is [[[]]] or {'k': {'k': {}}}; any kind but "list" gives dicts.
value::Value nested(const std::string& kind, int depth) {
  value::Value v = kind == "list" ? value::Value::list({}) : value::Value::dict({});
  for (int i = 1; i < depth; ++i) {
    if (kind == "list") {
      v = value::Value::list({v});
    } else {
      value::Dict d;
      d.set(value::Value("k"), std::move(v));
      v = value::Value::dict(std::move(d));
    }
  }
  return v;
}

// Dumps of values nested past what pydantic writes are refused, at any
// depth, without a walk that costs stack per level.
TEST(ValidationFixtures, DeepDumpsAgreeWithPydantic) {
  for (const auto& c : at(fixtures(), "deep_dumps").as_sequence()) {
    const std::string kind = at(c, "kind").as_text();
    const int depth = static_cast<int>(at(c, "depth").as_int());
    SCOPED_TRACE(kind + " " + std::to_string(depth));
    // The field is set directly on a default record, so the deep value meets the dump without
    // passing validation first.
    Floats r;
    r.anything = nested(kind, depth);
    EXPECT_EQ(text_or_raised([&] { return r.model_dump_json(); }), at(c, "json").as_text());
    v::DumpOptions j;
    j.json_mode = true;
    const value::Value& want = at(c, "json_mode");
    // The fixture holds the length of the repr when the dump succeeds and the error's text when it
    // is refused, hence the two forms of the expected value.
    const std::string got = text_or_raised([&] { return std::to_string(value::repr(r.model_dump(j)).size()); });
    EXPECT_EQ(got, want.is_text() ? want.as_text() : std::to_string(want.as_int()));
    // The value alone, as the layer writes it.
    EXPECT_EQ(text_or_raised([&] { return v::write_json(r.anything); }).substr(0, 1) == "!", depth > 255);
  }
}

// A tag too deep to print is named as pydantic names what it cannot print.
TEST(ValidationFixtures, DeepTagsAgreeWithPydantic) {
  for (const auto& c : at(fixtures(), "deep_tags").as_sequence()) {
    const int depth = static_cast<int>(at(c, "depth").as_int());
    SCOPED_TRACE(depth);
    const value::Value input =
        value::Value::dict({{value::Value("payload"), value::Value::dict({{value::Value("component_type"), nested("list", depth)}})}});
    try {
      Holder::model_validate(input);
      // ADD_FAILURE does not leave the test, so the remaining depths are still tried.
      ADD_FAILURE() << "validated";
    } catch (const v::ValidationError& e) {
      EXPECT_EQ(e.message(), at(c, "str").as_text());
      ASSERT_EQ(e.errors().size(), 1u);
      // Context entries are reached by position here: the tag is the second one.
      EXPECT_EQ(value::str(e.errors()[0].ctx[1].second), at(c, "tag").as_text());
    }
  }
}

TEST(ValidationFixtures, AgreeWithPydantic) {
  const auto& cases = at(fixtures(), "cases").as_sequence();
  // Keeps a cut or nearly empty fixture file from passing because there was little to compare.
  ASSERT_GT(cases.size(), 300u);
  std::size_t failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(describe(c));
    const std::string model = at(c, "model").as_text();
    const std::string mode = at(c, "mode").as_text();
    const value::Value input = decode(at(c, "input"));
    const value::Value context = decode(at(c, "context"));
    Outcome got;
    // Set for every case, though only "assign" reads it. It points into the fixtures, so it holds
    // for as long as the run needs it.
    g_assign = &c;
    try {
      // A recorded null means that no context was given, which is passed as a null pointer and not
      // as a context holding None.
      got = runners().at(model)(input, mode, at(c, "context").is_none() ? nullptr : &context);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw " << core::utils::describe(e);
      ++failures;
      continue;
    }
    const bool ok = at(c, "ok").as_bool();
    // EXPECT failures do not stop a case, so the number of recorded results is kept and compared
    // at the end. If it goes from 2 to 5, the case counts as one failure; the branches that
    // continue count themselves.
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    if (!ok) {
      if (!got.error) {
        ADD_FAILURE() << "validated, expected: " << at(c, "str").as_text();
        ++failures;
        continue;
      }
      const v::ValidationError& e = *got.error;
      EXPECT_EQ(e.title(), at(c, "title").as_text());
      vxl_test::expect_entries(e, at(c, "errors"));
      EXPECT_EQ(e.message(), normalise_tz(at(c, "str").as_text()));
    } else {
      if (got.error) {
        ADD_FAILURE() << "refused: " << got.error->message();
        ++failures;
        continue;
      }
      EXPECT_EQ(got.record->repr(), normalise_tz(at(c, "repr").as_text()));
      std::vector<std::string> want_set;
      for (const auto& n : at(c, "fields_set").as_sequence()) want_set.push_back(n.as_text());
      // Compared as lists, so the order of the names must agree as well.
      EXPECT_EQ(got.fields_set(), want_set);
      for (const auto& d : at(c, "dumps").as_sequence()) {
        const v::DumpOptions o = dump_options(at(d, "options"));
        SCOPED_TRACE(value::repr(at(d, "options")));
        EXPECT_EQ(value::repr(got.dump(o)), normalise_tz(at(d, "python").as_text()));
        const std::string& want_json = at(d, "json").as_text();
        EXPECT_EQ(text_or_raised([&] { return got.dump_json(o); }), want_json);
        // A copy of the same options, so the JSON-mode dump leaves out the same fields as the two
        // dumps before it.
        v::DumpOptions j = o;
        j.json_mode = true;
        const std::string& want_mode = at(d, "json_mode_repr").as_text();
        EXPECT_EQ(text_or_raised([&] { return value::repr(got.dump(j)); }), normalise_tz(want_mode));
        // Keys of `Any` that become equal as text are one key of the
        // JSON-mode dump but two in its JSON text.
        if (want_json[0] != '!' && want_mode[0] != '!' && model != "Floats") {
          EXPECT_EQ(v::write_json(got.dump(j)), want_json);
        }
      }
    }
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  EXPECT_EQ(failures, 0u) << "cases that disagree";
}

// The committed fixtures are what pydantic says today, where pydantic is found.
TEST(ValidationFixtures, CommittedFixturesMatchLivePydantic) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  // A failed import ends the probe with a nonzero exit code, which skips the test.
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // rfind from position 0 tests for a prefix: "2.13.4" goes on, while "2.12.0" and "2.130.1" are
  // skipped. The dot at the end matters for the last one.
  if (probe.out.rfind("2.13.", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13";
  const auto r = vxl_test::run_process(py.program, {std::string(VXL_SOURCE_DIR) + "/tools/gen_validation_fixtures.py", "-"});
  // Once a fitting pydantic is found, a generator that does not run is a failure and no longer a
  // reason to skip.
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  const std::string& out = r.out;
  // Compared inside EXPECT_TRUE so that a difference prints this advice and not both whole texts.
  EXPECT_TRUE(out == read_file(fixture_path())) << "the committed fixtures are stale: run python3 tools/gen_validation_fixtures.py";
}

}  // namespace
