// Replays the cases that tools/gen_submission_versions_fixtures.py recorded
// from its pydantic model of the three wire versions: payloads through their
// unions and alone, items and requests, with every error entry, the records'
// reprs, their dumps (all fields and only those set) and the fields set.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/utils/errors.hpp"
#include "support/child_process.hpp"
#include "support/python311.hpp"
#include "support/validation_entries.hpp"
#include "vxl_shared/contracts/submissions/submission_fixtures.hpp"
#include "vxl_shared/contracts/submissions/versions/v1/models.hpp"
#include "vxl_shared/contracts/submissions/versions/v2/models.hpp"
#include "vxl_shared/contracts/submissions/versions/v3/models.hpp"

namespace {

namespace v = ::core::utils::validation;
namespace value = ::core::utils::value;
namespace fx = ::vxl_test::submission_fixtures;
namespace w1 = ::vxl_shared::contracts::submissions::versions::v1::models;
namespace w2 = ::vxl_shared::contracts::submissions::versions::v2::models;
namespace w3 = ::vxl_shared::contracts::submissions::versions::v3::models;
using fx::at;

// Holds either the error or the texts of a validated record. It is filled by position, so a change
// to the order of the members must be repeated in outcome_of and in both handlers that return an
// error.
struct Outcome {
  std::optional<v::ValidationError> error;
  // python is the repr of the full dump, json the same dump as JSON text, and json_set the JSON
  // with just the fields that were set.
  std::string type, repr, python, json, json_set;
  std::vector<std::string> fields_set;
};

// Turns a record of any class into plain texts at once, so that one loop can compare all classes
// without knowing their types.
template <class R>
Outcome outcome_of(const R& r) {
  Outcome o{std::nullopt, r.type_name(), r.repr(), value::repr(r.model_dump()), r.model_dump_json(),
            r.model_dump_json({.exclude_unset = true}), r.model_fields_set()};
  // The recorded names are compared as they stand, so they are expected in sorted order.
  std::sort(o.fields_set.begin(), o.fields_set.end());
  return o;
}

using Run = std::function<Outcome(const value::Value& input, const value::Value* context)>;

// Makes a validation error part of the outcome, since many cases expect one. Other exceptions pass
// through to the test loop, which counts them as failures.
template <class R>
Run record_run() {
  return [](const value::Value& input, const value::Value* context) {
    try {
      return outcome_of(R::model_validate(input, {.context = context}));
    } catch (const v::ValidationError& e) {
      return Outcome{e, {}, {}, {}, {}, {}, {}};
    }
  };
}

// Reads through the tagged union instead of a named class, so choosing the branch and its errors
// are covered as well.
template <class V>
Run union_run(std::string_view tag) {
  // The stored function keeps a view of the tag and not a copy. That holds because the table
  // passes string literals, which live as long as the program.
  return [tag](const value::Value& input, const value::Value* context) {
    try {
      const V got = v::validate_as(v::tagged<V>(tag), input, {.context = context});
      // The visitor sees the chosen alternative, so the outcome carries the name of that class and
      // not the union's.
      return std::visit([](const auto& r) { return outcome_of(r); }, got);
    } catch (const v::ValidationError& e) {
      return Outcome{e, {}, {}, {}, {}, {}, {}};
    }
  };
}

// The records of one version, by their Python names.
#define VXL_WIRE_RECORDS(ns, N)                                                                   \
  {#N "ManufacturerSubmissionCreate", record_run<ns::N##ManufacturerSubmissionCreate>()},         \
      {#N "ModelSubmissionCreate", record_run<ns::N##ModelSubmissionCreate>()},                   \
      {#N "ShaftSpecSubmissionCreate", record_run<ns::N##ShaftSpecSubmissionCreate>()},           \
      {#N "FletchSpecSubmissionCreate", record_run<ns::N##FletchSpecSubmissionCreate>()},         \
      {#N "PointSpecSubmissionCreate", record_run<ns::N##PointSpecSubmissionCreate>()},           \
      {#N "NockSpecSubmissionCreate", record_run<ns::N##NockSpecSubmissionCreate>()},             \
      {#N "WeightSpecSubmissionCreate", record_run<ns::N##WeightSpecSubmissionCreate>()},         \
      {#N "WrapSpecSubmissionCreate", record_run<ns::N##WrapSpecSubmissionCreate>()},             \
      {#N "NockBushingSpecSubmissionCreate", record_run<ns::N##NockBushingSpecSubmissionCreate>()}, \
      {#N "PointAdapterSpecSubmissionCreate", record_run<ns::N##PointAdapterSpecSubmissionCreate>()}, \
      {#N "FrontCollarSpecSubmissionCreate", record_run<ns::N##FrontCollarSpecSubmissionCreate>()}, \
      {#N "NockCollarSpecSubmissionCreate", record_run<ns::N##NockCollarSpecSubmissionCreate>()}, \
      {#N "ManufacturerItem", record_run<ns::N##ManufacturerItem>()},                             \
      {#N "ModelItem", record_run<ns::N##ModelItem>()}, {#N "SpecItem", record_run<ns::N##SpecItem>()}, \
      {#N "SubmissionCreateRequest", record_run<ns::N##SubmissionCreateRequest>()},               \
      {#N "SpecCreate", union_run<ns::N##SpecCreate>("component_type")},                          \
      {#N "SubmissionItem", union_run<ns::N##SubmissionItem>("entity_type")}

// The macro makes each key from the same tokens as the class, so the two cannot drift apart. It
// gives 18 entries a version, 16 records and two unions, hence 54 in all.
const std::map<std::string, Run>& runs() {
  static const std::map<std::string, Run> table{VXL_WIRE_RECORDS(w1, V1), VXL_WIRE_RECORDS(w2, V2),
                                                VXL_WIRE_RECORDS(w3, V3)};
  return table;
}

#undef VXL_WIRE_RECORDS

// The field order of every record, as pydantic lists it.
TEST(SubmissionWireFixtures, FieldOrderOfEveryRecord) {
  namespace w = w3;
  // Stores pointers to the static functions that list the fields, so no record has to be built.
  // The unions have no fields of their own, which leaves 16 records a version and 48 in all.
  const std::map<std::string, std::vector<std::string_view> (*)()> orders{
#define VXL_ORDER(ns, N, R) {#N #R, &ns::N##R::model_fields}
      VXL_ORDER(w1, V1, ManufacturerSubmissionCreate), VXL_ORDER(w1, V1, ModelSubmissionCreate),
      VXL_ORDER(w1, V1, ShaftSpecSubmissionCreate), VXL_ORDER(w1, V1, FletchSpecSubmissionCreate),
      VXL_ORDER(w1, V1, PointSpecSubmissionCreate), VXL_ORDER(w1, V1, NockSpecSubmissionCreate),
      VXL_ORDER(w1, V1, WeightSpecSubmissionCreate), VXL_ORDER(w1, V1, WrapSpecSubmissionCreate),
      VXL_ORDER(w1, V1, NockBushingSpecSubmissionCreate), VXL_ORDER(w1, V1, PointAdapterSpecSubmissionCreate),
      VXL_ORDER(w1, V1, FrontCollarSpecSubmissionCreate), VXL_ORDER(w1, V1, NockCollarSpecSubmissionCreate),
      VXL_ORDER(w1, V1, ManufacturerItem), VXL_ORDER(w1, V1, ModelItem), VXL_ORDER(w1, V1, SpecItem),
      VXL_ORDER(w1, V1, SubmissionCreateRequest),
      VXL_ORDER(w2, V2, ManufacturerSubmissionCreate), VXL_ORDER(w2, V2, ModelSubmissionCreate),
      VXL_ORDER(w2, V2, ShaftSpecSubmissionCreate), VXL_ORDER(w2, V2, FletchSpecSubmissionCreate),
      VXL_ORDER(w2, V2, PointSpecSubmissionCreate), VXL_ORDER(w2, V2, NockSpecSubmissionCreate),
      VXL_ORDER(w2, V2, WeightSpecSubmissionCreate), VXL_ORDER(w2, V2, WrapSpecSubmissionCreate),
      VXL_ORDER(w2, V2, NockBushingSpecSubmissionCreate), VXL_ORDER(w2, V2, PointAdapterSpecSubmissionCreate),
      VXL_ORDER(w2, V2, FrontCollarSpecSubmissionCreate), VXL_ORDER(w2, V2, NockCollarSpecSubmissionCreate),
      VXL_ORDER(w2, V2, ManufacturerItem), VXL_ORDER(w2, V2, ModelItem), VXL_ORDER(w2, V2, SpecItem),
      VXL_ORDER(w2, V2, SubmissionCreateRequest),
      VXL_ORDER(w3, V3, ManufacturerSubmissionCreate), VXL_ORDER(w3, V3, ModelSubmissionCreate),
      VXL_ORDER(w3, V3, ShaftSpecSubmissionCreate), VXL_ORDER(w3, V3, FletchSpecSubmissionCreate),
      VXL_ORDER(w3, V3, PointSpecSubmissionCreate), VXL_ORDER(w3, V3, NockSpecSubmissionCreate),
      VXL_ORDER(w3, V3, WeightSpecSubmissionCreate), VXL_ORDER(w3, V3, WrapSpecSubmissionCreate),
      VXL_ORDER(w3, V3, NockBushingSpecSubmissionCreate), VXL_ORDER(w3, V3, PointAdapterSpecSubmissionCreate),
      VXL_ORDER(w3, V3, FrontCollarSpecSubmissionCreate), VXL_ORDER(w3, V3, NockCollarSpecSubmissionCreate),
      VXL_ORDER(w3, V3, ManufacturerItem), VXL_ORDER(w3, V3, ModelItem), VXL_ORDER(w3, V3, SpecItem),
      VXL_ORDER(w3, V3, SubmissionCreateRequest),
#undef VXL_ORDER
  };
  const auto& fields = at(fx::document(), "fields").as_dict();
  // Equal sizes, together with each recorded name being found below, mean that both sides hold the
  // same records. A record known to one side alone shows up here or in the lookup.
  EXPECT_EQ(fields.size(), orders.size());
  for (const auto& [name, want] : fields) {
    SCOPED_TRACE(name.as_text());
    const auto it = orders.find(name.as_text());
    // Has to be an assertion, because the next step reads through the iterator.
    ASSERT_NE(it, orders.end());
    std::vector<std::string> have, expected;
    for (auto f : it->second()) have.emplace_back(f);
    for (const auto& f : want.as_sequence()) expected.push_back(f.as_text());
    // Compared unsorted, since the order is what this test is about.
    EXPECT_EQ(have, expected);
  }
}

TEST(SubmissionWireFixtures, EveryCaseAgreesWithPydantic) {
  std::size_t failures = 0, count = 0;
  for (const auto& c : at(fx::document(), "cases").as_sequence()) {
    // The other operations in the document belong to the entry point tests.
    if (at(c, "op").as_text() != "wire") continue;
    ++count;
    const std::string model = at(c, "model").as_text();
    SCOPED_TRACE(model + " " + value::repr(at(c, "input")) + " context " + value::repr(at(c, "context")));
    const value::Value input = fx::decode(at(c, "input"));
    const value::Value context = fx::context_of(at(c, "context"));
    // Taken before any check of this case; a rise by the end of the turn marks the case as failed,
    // however many checks went wrong.
    const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    const auto it = runs().find(model);
    // An unknown model name ends the whole test, as there is nothing to run for it.
    ASSERT_NE(it, runs().end());
    Outcome got;
    try {
      // A recorded None becomes a null pointer, which is validation without a context and not with
      // an empty one.
      got = it->second(input, context.is_none() ? nullptr : &context);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "threw " << ::core::utils::describe(e);
      // Counted by hand, because continue skips the comparison at the end of the loop. The two
      // early exits below do the same.
      ++failures;
      continue;
    }
    if (!at(c, "ok").as_bool()) {
      // Accepted although a refusal was recorded. This is tested first because the checks below
      // read through the optional error.
      if (!got.error) {
        ADD_FAILURE() << "validated (" << got.repr << "), expected: " << at(c, "str").as_text();
        ++failures;
        continue;
      }
      EXPECT_EQ(got.error->title(), at(c, "title").as_text());
      vxl_test::expect_entries(*got.error, at(c, "errors"));
      EXPECT_EQ(got.error->message(), at(c, "str").as_text());
    } else {
      // The texts of a refused outcome are all empty, so comparing them would bury the real
      // message under six differences.
      if (got.error) {
        ADD_FAILURE() << "refused: " << got.error->message();
        ++failures;
        continue;
      }
      EXPECT_EQ(got.type, at(c, "type").as_text());
      EXPECT_EQ(got.repr, at(c, "repr").as_text());
      // Python's view of the dump is checked beside the JSON because the two can write the same
      // value differently.
      EXPECT_EQ(got.python, at(c, "python").as_text());
      EXPECT_EQ(got.json, at(c, "json").as_text());
      EXPECT_EQ(got.json_set, at(c, "json_set").as_text());
      std::vector<std::string> want;
      // Kept in recorded order, to be compared with the names that outcome_of sorted.
      for (const auto& f : at(c, "fields_set").as_sequence()) want.push_back(f.as_text());
      EXPECT_EQ(got.fields_set, want);
    }
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != before) ++failures;
  }
  // At least 701 cases must have run, so a cut-off fixture or a renamed operation cannot pass
  // unnoticed.
  EXPECT_GT(count, 700u);
  EXPECT_EQ(failures, 0u) << "cases that disagree";
}

}  // namespace

namespace {

// The committed fixtures are what the model says today, where pydantic is found.
TEST(SubmissionWireFixtures, CommittedFixturesMatchLivePydantic) {
  // Python and pydantic are optional for the tests, so their absence skips this one with the
  // reason and does not fail it.
  const auto& py = vxl_test::find_python311();
  if (py.program.empty()) GTEST_SKIP() << py.why_not;
  // Run with the same interpreter as the generator below. A failed import gives a non-zero exit
  // code, which covers pydantic not being installed.
  const auto probe = vxl_test::run_process(py.program, {"-c", "import pydantic; print(pydantic.VERSION)"});
  if (probe.exit_code != 0) GTEST_SKIP() << "pydantic is not installed for " << py.program;
  // Tests the start of the output, since print adds a newline. The comparison below is byte for
  // byte, and another release could word its messages differently.
  if (probe.out.rfind("2.13.4", 0) != 0) GTEST_SKIP() << "pydantic is " << probe.out << ", not 2.13.4";
  const auto r = vxl_test::run_process(
      py.program, {std::string(VXL_SOURCE_DIR) + "/tools/gen_submission_versions_fixtures.py", "-"});
  // Shows the script's own error output. After a failed run, the comparison below would wrongly
  // call the fixtures stale.
  ASSERT_EQ(r.exit_code, 0u) << r.err;
  // Compares inside EXPECT_TRUE, because EXPECT_EQ would print both whole texts on a difference.
  EXPECT_TRUE(r.out == core::platform::fs::read_file(vxl_test::source_path(fx::kFixture)))
      << "the committed fixtures are stale: run python3 tools/gen_submission_versions_fixtures.py";
}

}  // namespace
