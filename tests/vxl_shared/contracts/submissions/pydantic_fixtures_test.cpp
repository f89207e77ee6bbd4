// Replays the cases that tools/gen_submission_contracts_fixtures.py recorded
// from its pydantic model of the submission contracts: payloads, items and
// their unions, the request with its graph check, and the response. Each
// case gives the same entries (type, location, message, input, context) and
// error text, or the same repr and dumps.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts/catalog/catalog_fixtures.hpp"
#include "vxl_shared/contracts/submissions/create_payloads.hpp"
#include "vxl_shared/contracts/submissions/enums.hpp"
#include "vxl_shared/contracts/submissions/items.hpp"
#include "vxl_shared/contracts/submissions/requests.hpp"
#include "vxl_shared/contracts/submissions/responses.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace fx = ::vxl_test::catalog_fixtures;
namespace payloads = ::vxl_shared::contracts::submissions::create_payloads;
namespace items = ::vxl_shared::contracts::submissions::items;
namespace requests = ::vxl_shared::contracts::submissions::requests;
namespace responses = ::vxl_shared::contracts::submissions::responses;
using ::vxl_shared::contracts::submissions::enums::SubmissionStatus;
using fx::at;

// Relative to the source tree. The live comparison at the end resolves the same path through
// source_path, so the replayed cases and the regenerated text refer to one file.
constexpr const char* kFixture = "tests/vxl_shared/contracts/submissions/fixtures/submission_contracts.json";

// The tests hold references into the returned document while they loop, so it has to be a lasting
// object and not a temporary.
const value::Value& document() { return vxl_test::validation_fixture(kFixture); }

// The generator's encodings; statuses besides the catalog's enumerations.
value::Value decode(const value::Value& j) {
  // Elements are decoded one by one, because an encoded value may sit at any depth of an input.
  if (j.is_list()) {
    std::vector<value::Value> out;
    for (const auto& x : j.as_sequence()) out.push_back(decode(x));
    return value::Value::list(std::move(out));
  }
  // Scalars carry no encoding and pass through unchanged.
  if (!j.is_dict()) return j;
  // Only a dict whose single key is "$enum" counts as an encoding; one with further keys is
  // ordinary data and is rebuilt below.
  const value::Value* e = j.as_dict().size() == 1 ? j.as_dict().find("$enum") : nullptr;
  // The encoding is a pair, the enumeration's name and then the member's name. Other enumerations
  // fall through to the catalog decoder.
  if (e && e->as_sequence()[0].as_text() == "SubmissionStatus") {
    // Must stay a reference: the EnumMember keeps the address of the type, and a local copy would
    // be gone after the return. The member is found by its name, not by its text.
    const auto& type = v::enum_type<SubmissionStatus>();
    return value::Value(value::EnumMember{&type, *type.find_name(e->as_sequence()[1].as_text())});
  }
  // The size test comes first, so an empty dict never reaches items()[0].
  if (j.as_dict().size() == 1 && j.as_dict().items()[0].first.as_text().starts_with('$')) return fx::decode(j);
  // Keys are kept as they are and in order of iteration; only the values are decoded.
  value::Dict d;
  for (const auto& [k, x] : j.as_dict()) d.set(k, decode(x));
  return value::Value::dict(std::move(d));
}

// Result of one run. Either error is set and the strings are empty, or error is empty and the
// strings hold what the validated value gave. json_set is the JSON dump without the fields the
// input left unset.
struct Outcome {
  std::optional<v::ValidationError> error;
  std::string type, repr, python, json, json_set;
};

// Validates into record R and takes its dumps. A ValidationError becomes part of the result; any
// other exception escapes to the test.
template <class R>
Outcome run_record(const value::Value& input, const std::string& mode, const value::Value& context) {
  // A null context means validating with none. The options hold only a pointer, so the caller's
  // context must live until validation is done.
  const v::ValidateOptions options{.context = context.is_none() ? nullptr : &context};
  try {
    // In json mode the input is the JSON text itself, so parsing is tested as well; any other mode
    // validates an already built value.
    const R r = mode == "json" ? R::model_validate_json(input.as_text(), options) : R::model_validate(input, options);
    // Positional, in the order of Outcome's members. Swapping two of the strings would still
    // compile.
    return {std::nullopt, r.type_name(), r.repr(), value::repr(r.model_dump()), r.model_dump_json(),
            r.model_dump_json({.exclude_unset = true})};
  } catch (const v::ValidationError& e) {
    return {e, {}, {}, {}, {}, {}};
  }
}

// The union counterpart of run_record. The schema is a template argument, so each instantiation is
// a plain function that fits Runner. The mode is accepted only for that signature: the input is
// always validated as a value.
template <const auto& Schema>
Outcome run_type(const value::Value& input, const std::string&, const value::Value& context) {
  const v::ValidateOptions options{.context = context.is_none() ? nullptr : &context};
  try {
    const auto x = v::validate_as(Schema, input, options);
    Outcome o;
    // The validated value is a variant, so this names the alternative that the union chose. repr
    // is left empty.
    o.type = std::visit([](const auto& r) { return r.type_name(); }, x);
    o.python = value::repr(v::dump_as(Schema, x));
    o.json = v::write_json(v::dump_as(Schema, x, {.json_mode = true}));
    o.json_set = v::write_json(v::dump_as(Schema, x, {.json_mode = true, .exclude_unset = true}));
    return o;
  } catch (const v::ValidationError& e) {
    return {e, {}, {}, {}, {}, {}};
  }
}

using Runner = Outcome (*)(const value::Value&, const std::string&, const value::Value&);
// How to run a fixture target, and what its field list should be.
struct Target {
  Runner run;
  // Null for the two union schemas, which have no fields of their own.
  std::vector<std::string_view> (*fields)();  // records only
  // Names listed after the declared fields, since model_fields does not supply them to the
  // comparison.
  std::vector<std::string_view> computed;
};

template <class R>
Target record(std::vector<std::string_view> computed = {}) {
  return {&run_record<R>, &R::model_fields, std::move(computed)};
}

// The keys are the names that the fixture uses for its targets and field lists. A new record here
// also needs a field list in the fixture, or the count check in the field order test fails.
const std::map<std::string, Target>& targets() {
  static const std::map<std::string, Target> table = {
      {"ManufacturerSubmissionCreate", record<payloads::ManufacturerSubmissionCreate>({"normalized_name"})},
      {"ModelSubmissionCreate", record<payloads::ModelSubmissionCreate>({"normalized_model"})},
      {"ShaftSpecSubmissionCreate", record<payloads::ShaftSpecSubmissionCreate>()},
      {"FletchSpecSubmissionCreate", record<payloads::FletchSpecSubmissionCreate>()},
      {"PointSpecSubmissionCreate", record<payloads::PointSpecSubmissionCreate>()},
      {"NockSpecSubmissionCreate", record<payloads::NockSpecSubmissionCreate>()},
      {"WeightSpecSubmissionCreate", record<payloads::WeightSpecSubmissionCreate>()},
      {"WrapSpecSubmissionCreate", record<payloads::WrapSpecSubmissionCreate>()},
      {"NockBushingSpecSubmissionCreate", record<payloads::NockBushingSpecSubmissionCreate>()},
      {"PointAdapterSpecSubmissionCreate", record<payloads::PointAdapterSpecSubmissionCreate>()},
      {"FrontCollarSpecSubmissionCreate", record<payloads::FrontCollarSpecSubmissionCreate>()},
      {"NockCollarSpecSubmissionCreate", record<payloads::NockCollarSpecSubmissionCreate>()},
      {"SubmissionItemBase", record<items::SubmissionItemBase>()},
      {"ManufacturerItem", record<items::ManufacturerItem>()},
      {"ModelItem", record<items::ModelItem>()},
      {"SpecItem", record<items::SpecItem>()},
      {"SubmissionCreateRequest", record<requests::SubmissionCreateRequest>()},
      {"SubmissionResponse", record<responses::SubmissionResponse>()},
      {"SpecCreate", {&run_type<items::kSpecCreate>, nullptr, {}}},
      {"SubmissionItemDto", {&run_type<items::kSubmissionItemDto>, nullptr, {}}},
  };
  return table;
}

// ASSERT macros return from this function only, so after a mismatch the calling loop still goes on
// to the next case.
void expect_outcome(const Outcome& got, const value::Value& c) {
  if (!at(c, "ok").as_bool()) {
    ASSERT_TRUE(got.error) << "validated: " << got.json << "\nexpected: " << at(c, "str").as_text();
    const v::ValidationError& e = *got.error;
    EXPECT_EQ(e.title(), at(c, "title").as_text());
    vxl_test::expect_entries(e, at(c, "errors"));
    EXPECT_EQ(e.message(), at(c, "str").as_text());
    return;
  }
  // The streamed message is evaluated only when the assertion fails, that is, when an error is
  // present to be read.
  ASSERT_FALSE(got.error) << got.error->message();
  if (!at(c, "type").is_none()) {
    EXPECT_EQ(got.type, at(c, "type").as_text());
  }
  // The fixture holds null where there is no repr to compare; run_type never fills one.
  if (!at(c, "repr").is_none()) {
    EXPECT_EQ(got.repr, at(c, "repr").as_text());
  }
  EXPECT_EQ(got.python, at(c, "python").as_text());
  EXPECT_EQ(got.json, at(c, "json").as_text());
  EXPECT_EQ(got.json_set, at(c, "json_set").as_text());
}

TEST(SubmissionFixtures, FieldOrderAgreesWithPydantic) {
  const auto& fields = at(document(), "fields").as_dict();
  std::size_t records = 0;
  // Counts the targets that have a field list: 18 of the 20, without the two unions.
  for (const auto& [name, t] : targets()) records += t.fields != nullptr;
  // The loop below visits only names found in the fixture, so a record missing there would go
  // unnoticed without this count.
  ASSERT_EQ(fields.size(), records);
  for (const auto& [name, want] : fields) {
    SCOPED_TRACE(name.as_text());
    const Target& t = targets().at(name.as_text());
    std::vector<std::string> have, expected;
    // Declared fields first, then computed ones: for ModelSubmissionCreate, normalized_model comes
    // last. The vectors are compared in order, so a moved field fails too.
    for (auto f : t.fields()) have.emplace_back(f);
    for (auto f : t.computed) have.emplace_back(f);
    for (const auto& f : want.as_sequence()) expected.push_back(f.as_text());
    EXPECT_EQ(have, expected);
  }
}

TEST(SubmissionFixtures, StatusMembersAgreeWithPydantic) {
  const auto& members = v::str_enum_traits<SubmissionStatus>::members;
  const auto& want = at(document(), "statuses").as_sequence();
  // Has to be fatal, as the loop indexes members by the fixture's length.
  ASSERT_EQ(members.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(members[i].name, want[i].as_sequence()[0].as_text());
    EXPECT_EQ(members[i].text, want[i].as_sequence()[1].as_text());
  }
}

TEST(SubmissionFixtures, CasesAgreeWithPydantic) {
  const auto& cases = at(document(), "cases").as_sequence();
  // Keeps an empty or cut-down fixture from passing with hardly anything compared.
  ASSERT_GT(cases.size(), 150u);
  for (const auto& c : cases) {
    const std::string target = at(c, "target").as_text();
    const std::string mode = at(c, "mode").as_text();
    SCOPED_TRACE(target + " " + mode + " " + value::repr(at(c, "input")) + " context " + value::repr(at(c, "context")));
    // JSON text goes in untouched; only built values carry the generator's encodings.
    const value::Value input = mode == "json" ? at(c, "input") : decode(at(c, "input"));
    const value::Value context = fx::context_of(at(c, "context"));
    // An unknown target name throws from at() and ends the test, so no case is silently passed
    // over.
    expect_outcome(targets().at(target).run(input, mode, context), c);
  }
}

// The committed fixtures are what the model says today, where pydantic is found.
TEST(SubmissionFixtures, CommittedFixturesMatchLivePydantic) {
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // Compares the start only, because print ends its output with a newline.
  if (probe.out.rfind("2.13.4", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13.4";
  const auto r = vxl_test::run_process(
      py.program, {vxl_test::source_path("tools/gen_submission_contracts_fixtures.py"), "-"});
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Compares the whole text, so a change of layout alone also fails. Using == inside EXPECT_TRUE
  // keeps both documents out of the failure message.
  EXPECT_TRUE(r.out == fx::read_file(vxl_test::source_path(kFixture)))
      << "the committed fixtures are stale: run python3.11 tools/gen_submission_contracts_fixtures.py";
}

}  // namespace
